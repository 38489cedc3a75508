-- The benchmark's workload in LOVE: N 32 x 32 cells of the sprite sheet with per-sprite opacity,
-- bouncing one pixel a frame, drawn as one SpriteBatch. Prints one line with the mean and median
-- frame time in milliseconds and quits.
--   love bench/peers/love SHEET.png SPRITES FRAMES [WARMUP]
local function readSheet(path)
    local file = assert(io.open(path, "rb"))
    local bytes = file:read("*a")
    file:close()
    return love.graphics.newImage(love.image.newImageData(love.filesystem.newFileData(bytes, "sheet.png")))
end

function love.run()
    local sheetPath, count, frames, warmup = arg[2], tonumber(arg[3]), tonumber(arg[4]), tonumber(arg[5] or "10")
    local sheet = readSheet(sheetPath)
    sheet:setFilter("nearest", "nearest")
    local quads = {}
    for cy = 0, 7 do
        for cx = 0, 7 do
            quads[#quads + 1] = love.graphics.newQuad(cx * 32, cy * 32, 32, 32, sheet:getDimensions())
        end
    end
    local batch = love.graphics.newSpriteBatch(sheet, math.max(count, 1), "stream")
    local sprites = {}
    math.randomseed(1)
    for i = 1, count do
        sprites[i] = {x = math.random(0, 767), y = math.random(0, 567), dx = math.random(0, 1) * 2 - 1,
                      dy = math.random(0, 1) * 2 - 1, quad = quads[math.random(1, 64)], alpha = math.random(64, 255) / 255}
    end
    local times = {}
    return function()
        for frame = -warmup, frames - 1 do
            local start = love.timer.getTime()
            love.event.pump()
            for name in love.event.poll() do
                if name == "quit" then return 1 end
            end
            batch:clear()
            for i = 1, count do
                local s = sprites[i]
                batch:setColor(1, 1, 1, s.alpha)
                batch:add(s.quad, s.x, s.y)
                s.x = s.x + s.dx
                if s.x >= 768 then s.dx = -1 elseif s.x <= 0 then s.dx = 1 end
                s.y = s.y + s.dy
                if s.y >= 568 then s.dy = -1 elseif s.y <= 0 then s.dy = 1 end
            end
            love.graphics.origin()
            love.graphics.clear(0, 0, 0, 1)
            love.graphics.draw(batch)
            love.graphics.present()
            if frame >= 0 then times[#times + 1] = (love.timer.getTime() - start) * 1000 end
        end
        local sum = 0
        for _, t in ipairs(times) do sum = sum + t end
        table.sort(times)
        local _, _, _, renderer = love.graphics.getRendererInfo()
        print(string.format("love %d sprites %d frames mean %.3f ms median %.3f ms renderer %s", count, frames,
                            sum / #times, times[math.floor(#times / 2) + 1], renderer))
        return 0
    end
end
