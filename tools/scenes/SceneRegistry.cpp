/*
 * Holds the ordered list of scenes and parses --scene texts into SceneChoices. ParseSceneChoice
 * fills every option with its default and then overrides it with each value checked against the
 * option's range or choices. ParseSceneList runs each text through ParseSceneChoice, expands "all"
 * to every scene by name, and refuses two choices whose full Text is the same. The list is built
 * once, on the first call, and lookups, listings and "all" all walk it in that order. The file
 * also builds the --list-scenes text and the suite's geometric-mean score.
 */
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <set>

#include "tools/scenes/Scene.h"
#include "tools/scenes/SceneList.h"

long SceneSettings::Int(const std::string& name) const {
    auto it = values.find(name);
    // A missing option reads as 0. Values that reach here have passed ValidValue, so they are
    // plain digit strings.
    return it == values.end() ? 0 : std::strtol(it->second.c_str(), nullptr, 10);
}

const std::string& SceneSettings::Text(const std::string& name) const {
    // Static so that the reference returned for a missing name outlives the call.
    static const std::string none;
    auto it = values.find(name);
    return it == values.end() ? none : it->second;
}

const std::vector<SceneInfo>& AllBenchScenes() {
    // A function-local static, built once on first use, so the pointers that FindBenchScene
    // returns stay valid for the whole run.
    static const std::vector<SceneInfo> scenes{SpritesScene(),   BlitsScene(),  RotozoomScene(),
                                               QuadsScene(),     PrimitivesScene(), TextScene(),
                                               UploadScene(),    ReadbackScene(), ScreenPicturesScene()};
    return scenes;
}

const SceneInfo* FindBenchScene(const std::string& name) {
    for (const SceneInfo& scene : AllBenchScenes())
        if (name == scene.name) return &scene;
    return nullptr;
}

std::string SceneChoice::OptionsText() const {
    std::string text;
    for (const SceneOptionInfo& option : info->options) {
        if (!text.empty()) text += ":";
        text += option.name + "=" + settings.Text(option.name);
    }
    return text;
}

std::string SceneChoice::Text() const {
    const std::string options = OptionsText();
    // A scene with no options gives its bare name. Otherwise every option is listed, defaults
    // included, e.g. "rotozoom:count=300:filter=linear:hotspot=8".
    return std::string(info->name) + (options.empty() ? "" : ":" + options);
}

namespace {

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(separator, start);
        // Empty pieces are kept: "a::b" gives "a", "", "b", and "" gives one empty piece, so the
        // first piece always exists.
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

bool ValidValue(const SceneOptionInfo& option, const std::string& value) {
    if (!option.choices.empty()) {
        for (const std::string& choice : option.choices)
            if (value == choice) return true;
        return false;
    }
    // At most nine digits, so the number stays well within a long. Only digits are accepted, so a
    // sign or a negative number is refused whatever low is.
    if (value.empty() || value.size() > 9) return false;
    for (char c : value)
        if (c < '0' || c > '9') return false;
    const long number = std::strtol(value.c_str(), nullptr, 10);
    return number >= option.low && number <= option.high;
}

std::string Allowed(const SceneOptionInfo& option) {
    if (option.choices.empty()) return std::to_string(option.low) + " to " + std::to_string(option.high);
    std::string text;
    for (const std::string& choice : option.choices)
        text += (text.empty() ? "" : ", ") + choice;
    return text;
}

std::string SceneNames() {
    std::string names;
    for (const SceneInfo& scene : AllBenchScenes())
        names += (names.empty() ? "" : ", ") + std::string(scene.name);
    return names;
}

} // namespace

bool ParseSceneChoice(const std::string& text, SceneChoice* choice, std::string* error) {
    const std::vector<std::string> parts = Split(text, ':');
    // parts[0] always exists because Split returns at least one piece.
    const SceneInfo* info = FindBenchScene(parts[0]);
    if (!info) {
        *error = "--scene " + text + ": no scene \"" + parts[0] + "\" (scenes: " + SceneNames() + ", all)";
        return false;
    }
    SceneChoice result;
    result.info = info;
    // Defaults go in first, so every option is present in settings even when the command line
    // names none.
    for (const SceneOptionInfo& option : info->options)
        result.settings.values[option.name] = option.defaultValue;
    std::set<std::string> given;
    for (size_t i = 1; i < parts.size(); ++i) {
        const size_t equals = parts[i].find('=');
        const std::string name = parts[i].substr(0, equals);
        const SceneOptionInfo* option = nullptr;
        for (const SceneOptionInfo& candidate : info->options)
            if (candidate.name == name) option = &candidate;
        if (!option) {
            *error = "--scene " + text + ": " + info->name + " has no option \"" + name + "\"";
            return false;
        }
        // The name is checked before the "=", so "bogus" is reported as an unknown option rather
        // than as a missing value.
        if (equals == std::string::npos) {
            *error = "--scene " + text + ": " + name + " needs a value (" + name + "=VALUE)";
            return false;
        }
        const std::string value = parts[i].substr(equals + 1);
        if (!ValidValue(*option, value)) {
            *error = "--scene " + text + ": " + name + " must be " + Allowed(*option) + ", not \"" + value + "\"";
            return false;
        }
        // A name is recorded only once its value is valid, so "count=1:count=2" fails on the
        // second as given twice.
        if (!given.insert(name).second) {
            *error = "--scene " + text + ": " + name + " is given twice";
            return false;
        }
        result.settings.values[name] = value;
        result.given.push_back(name);
    }
    *choice = result;
    return true;
}

bool ParseSceneList(const std::vector<std::string>& texts, std::vector<SceneChoice>* choices, std::string* error) {
    std::vector<SceneChoice> result;
    auto add = [&](const SceneChoice& choice) {
        // Text lists every option with its value, so "sprites" and "sprites:count=2000" (the
        // default) are the same choice and fail, while "sprites" and "sprites:count=100" can both
        // run.
        for (const SceneChoice& earlier : result)
            if (earlier.Text() == choice.Text()) {
                *error = "--scene " + choice.Text() + " is asked for twice";
                return false;
            }
        result.push_back(choice);
        return true;
    };
    // With no --scene at all the list is just the sprites scene at its defaults.
    for (const std::string& text : texts.empty() ? std::vector<std::string>{"sprites"} : texts) {
        if (text == "all") {
            for (const SceneInfo& scene : AllBenchScenes()) {
                SceneChoice choice;
                // Each scene's bare name parses to its defaults, so "all" given twice, or with a
                // scene at its defaults, fails as a duplicate.
                if (!ParseSceneChoice(scene.name, &choice, error) || !add(choice)) return false;
            }
            continue;
        }
        SceneChoice choice;
        if (!ParseSceneChoice(text, &choice, error) || !add(choice)) return false;
    }
    *choices = result;
    return true;
}

std::string ListScenes() {
    std::string text;
    for (const SceneInfo& scene : AllBenchScenes()) {
        text += std::string(scene.name) + "\n    " + scene.measures + "\n";
        if (*scene.backEnds) text += "    back ends: " + std::string(scene.backEnds) + "\n";
        for (const SceneOptionInfo& option : scene.options)
            text += "    " + option.name + "=" + option.defaultValue + "  " + option.help + " (" + Allowed(option) +
                    ")\n";
        char tolerance[64];
        std::snprintf(tolerance, sizeof(tolerance), "%d in any pixel, %g %% of pixels further",
                      scene.tolerance.rounding, scene.tolerance.differingPercent);
        text += "    validated: our DirectX device exactly; OpenGL and the system's DirectX within " +
                std::string(tolerance) + ": " + scene.tolerance.reason + "\n";
    }
    return text;
}

double SuiteScore(const std::vector<double>& framesPerSecond) {
    if (framesPerSecond.empty()) return 0;
    double logSum = 0;
    for (double fps : framesPerSecond) {
        // !(fps > 0) also catches NaN, so any zero, negative, NaN or infinite rate makes the whole
        // score 0.
        if (!(fps > 0) || !std::isfinite(fps)) return 0;
        logSum += std::log(fps);
    }
    // Averages logarithms instead of multiplying the rates, so a long list cannot overflow: 100
    // and 400 give exp((ln 100 + ln 400) / 2) = 200.
    return std::exp(logSum / double(framesPerSecond.size()));
}
