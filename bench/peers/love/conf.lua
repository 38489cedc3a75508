-- The benchmark's window: 800 x 600, no vertical-blank wait, nothing but graphics.
function love.conf(t)
    t.window.title = "LOVE SpriteBatch sprites"
    t.window.width = 800
    t.window.height = 600
    t.window.vsync = 0
    t.modules.audio = false
    t.modules.sound = false
    t.modules.joystick = false
    t.modules.physics = false
end
