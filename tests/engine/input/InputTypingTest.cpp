// Typing as the platform delivers it: key presses with repeats, committed text and the input method's
// compositions, from scripts and from the platform's own events.
#include "engine/core/GameObject.h"
#include "engine/core/SdlPlatform.h"
#include "engine/input/Input.h"
#include "tests/engine/input/InputFixture.h"

#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace engine;

namespace {

// What was typed, frame by frame, read where game code reads it: in Update.
class TypingProbe : public Component {
public:
    // One entry per frame, copied because the state's own list covers a single frame. An empty
    // entry means that nothing was typed.
    std::vector<std::vector<InputState::Typed>> frames;
    void Update() override { frames.push_back(Input::State()->TypedThisFrame()); }
};

class InputTypingTest : public input_test::InputFixture {
protected:
    // The fixture base is built before this member, so the engine is there to create the object
    // in.
    TypingProbe* probe = GameObject::Create("Probe")->AddComponent<TypingProbe>();
};

using Kind = InputState::Typed::Kind;

TEST_F(InputTypingTest, ScriptedTextAndCompositionsArriveInOrderAndWholeCharacters) {
    // 40 bytes of three-byte characters: more than one platform event holds, so it comes in pieces
    // that never split a character and join up to the whole.
    std::string long_text;
    // Thirteen characters of 3 bytes and a final "a" make 40 bytes. A piece may have 31 bytes at
    // most, which is room for ten whole characters (30 bytes), so at least two pieces are needed.
    for (int i = 0; i < 13; ++i) {
        long_text += "\xe3\x81\x82"; // あ
    }
    long_text += "a";
    InputScript script;
    script.KeyDown(0, KeyCode::Backspace)
        .Text(0, "Ann")
        .Composition(1, "\xe3\x81\x8b\xe3\x82\x93", 1) // かん, caret after the first
        .Composition(2, "", 0)
        .Text(2, long_text);
    Play(script);
    // Three steps play script frames 0, 1 and 2, which land in the probe's entries of the same
    // numbers.
    StepFrames(3);
    ASSERT_GE(probe->frames.size(), 3u);
    const auto& first = probe->frames[0];
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].kind, Kind::Key);
    EXPECT_EQ(first[0].key, KeyCode::Backspace);
    EXPECT_EQ(first[1].kind, Kind::Text);
    EXPECT_EQ(first[1].text, "Ann");
    const auto& second = probe->frames[1];
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].kind, Kind::Composition);
    EXPECT_EQ(second[0].text, "\xe3\x81\x8b\xe3\x82\x93");
    // The caret counts characters, not bytes: 1 lies after the first three-byte character.
    EXPECT_EQ(second[0].cursor, 1);
    const auto& third = probe->frames[2];
    // The empty composition comes first, followed by two or more pieces of the long text.
    ASSERT_GE(third.size(), 3u);
    EXPECT_EQ(third[0].kind, Kind::Composition);
    EXPECT_TRUE(third[0].text.empty()) << "composing ended";
    std::string joined;
    for (size_t i = 1; i < third.size(); ++i) {
        EXPECT_EQ(third[i].kind, Kind::Text);
        EXPECT_LE(third[i].text.size(), 31u);
        // Whole three-byte characters leave no remainder, and the piece with the one-byte "a"
        // leaves 1. A piece of 31 bytes cut inside a character would also leave 1, but without
        // ending in "a", so it fails.
        EXPECT_EQ(third[i].text.size() % 3, third[i].text.back() == 'a' ? 1u : 0u) << "a split character";
        joined += third[i].text;
    }
    EXPECT_EQ(joined, long_text);
}

TEST_F(InputTypingTest, PlatformRepeatsTypeButDoNotPressAgainAndTheFrameKeepsABoundedList) {
    // Events go straight to the engine without a step, so whatever is sent between two steps falls
    // into one frame.
    auto send = [&](SDL_Event e) { Engine().DispatchEvent(PlatformEvent{e}); };
    SDL_Event down{};
    down.type = SDL_KEYDOWN;
    down.key.state = SDL_PRESSED;
    down.key.keysym.sym = SDLK_BACKSPACE;
    send(down);
    down.key.repeat = 1;
    send(down);
    send(down);
    const auto& typed = State().TypedThisFrame();
    ASSERT_EQ(typed.size(), 3u) << "the press and two repeats";
    EXPECT_TRUE(State().GetKeyDown(KeyCode::Backspace));
    // A flood within one frame stops at the bound.
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    // Two bytes: the letter and its terminator.
    std::memcpy(text.text.text, "x", 2);
    // Twice the bound, on top of the three key entries already listed, so the list has to turn
    // events away to end exactly at the bound.
    for (size_t i = 0; i < InputState::kMaxTypedPerFrame * 2; ++i) {
        send(text);
    }
    EXPECT_EQ(State().TypedThisFrame().size(), InputState::kMaxTypedPerFrame);
    // A platform buffer without its terminator is read only up to its size.
    std::memset(text.text.text, 'y', sizeof(text.text.text));
    // The new frame starts with an empty list. Without this step the list would still be full and
    // the next text would be dropped.
    StepFrames(1);
    send(text);
    ASSERT_EQ(State().TypedThisFrame().size(), 1u);
    EXPECT_EQ(State().TypedThisFrame()[0].text, std::string(sizeof(text.text.text), 'y'));
}

TEST(InputScriptTyping, FilesNameTheBadFieldAndKeepTheBounds) {
    struct Case {
        const char* json;
        const char* error; // empty: loads
    };
    // The refused text is one byte over the bound, hence the 1025 in its message; the other has
    // exactly the bound and loads. Both strings are named variables because the table keeps bare
    // pointers into them.
    const std::string tooLong = std::string(R"({"events": [{"frame": 0, "type": "text", "text": ")") +
                                std::string(InputScript::kMaxTextBytes + 1, 'a') + "\"}]}";
    const std::string longest = std::string(R"({"events": [{"frame": 0, "type": "text", "text": ")") +
                                std::string(InputScript::kMaxTextBytes, 'a') + "\"}]}";
    // Text must not be empty, but a composition may be, since that is how composing ends. A
    // composition of 33 bytes is refused. Its cursor may stand from 0 to the number of characters:
    // 2 fits two characters of three bytes each, while 3 is too far for "ab".
    const Case cases[] = {
        {R"({"events": [{"frame": 0, "type": "text"}]})", "events[0].text: expected a text"},
        {R"({"events": [{"frame": 0, "type": "text", "text": 5}]})", "events[0].text: expected a text"},
        {R"({"events": [{"frame": 0, "type": "text", "text": ""}]})",
         "events[0].text: expected at least one"},
        {tooLong.c_str(), "events[0].text: 1025 bytes"},
        {longest.c_str(), ""},
        {R"({"events": [{"frame": 0, "type": "composition", "text": "abcdefghijklmnopqrstuvwxyz0123456"}]})",
         "events[0].text: 33 bytes"},
        {R"({"events": [{"frame": 0, "type": "composition", "text": "ab", "cursor": 3}]})",
         "events[0].cursor"},
        {R"({"events": [{"frame": 0, "type": "composition", "text": "ab", "cursor": -1}]})",
         "events[0].cursor"},
        {R"({"events": [{"frame": 0, "type": "composition", "text": "\u3042\u3044", "cursor": 2}]})", ""},
        {R"({"events": [{"frame": 0, "type": "composition", "text": ""}]})", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.json).substr(0, 120));
        auto parsed = InputScript::Parse(c.json, "run.json");
        if (std::string(c.error).empty()) {
            EXPECT_TRUE(parsed) << parsed.error();
            continue;
        }
        ASSERT_FALSE(parsed);
        // A row gives just the start of its message; the file name is put in front, as in
        // "run.json: events[0].cursor".
        EXPECT_NE(parsed.error().find(std::string("run.json: ") + c.error), std::string::npos)
            << parsed.error();
    }
    auto composed = InputScript::Parse(
        R"({"events": [{"frame": 4, "type": "composition", "text": "\u3042\u3044"}]})", "run.json");
    ASSERT_TRUE(composed) << composed.error();
    // Two characters give 2, although they take six bytes.
    EXPECT_EQ(composed.value().Events()[0].cursor, 2) << "a composition's caret defaults to its end";
}

} // namespace
