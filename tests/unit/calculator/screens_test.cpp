#include "calculator/screens.hpp"

#include <gtest/gtest.h>

#include <string>

#include "console/text_screen.hpp"
#include "scripted_host.hpp"

namespace veltrane {
namespace {

using testing::ScriptedHost;

constexpr HostModes outputRedirected{true, false};

struct DrawnScreen {
    std::string output;
    int attribute = 0;
    int row = 0;
    int column = 0;
};

DrawnScreen drawAfter(void (*draw)(Console&), std::string_view before) {
    ScriptedHost host;
    Console console = makeConsole(host, outputRedirected);
    writeText(console, before);
    draw(console);
    return {host.output.substr(before.size()), console.screen.attribute, console.screen.row, console.screen.column};
}

// From the start of a line the screen's lines go out in one piece, after a
// few characters item by item: the same bytes and the same state after them.
TEST(FixedScreens, OnePieceAndItemByItemWriteTheSame) {
    for (auto* draw : {drawTitleScreen, drawEntryScreen, drawClosingScreen}) {
        const DrawnScreen whole = drawAfter(draw, "");
        const DrawnScreen itemByItem = drawAfter(draw, "abc");
        EXPECT_EQ(whole.output, itemByItem.output);
        EXPECT_EQ(whole.attribute, itemByItem.attribute);
        EXPECT_EQ(whole.row, itemByItem.row);
        EXPECT_EQ(whole.column, itemByItem.column);
        EXPECT_TRUE(whole.output.ends_with("\r\n"));
    }
    const DrawnScreen entry = drawAfter(drawEntryScreen, "");
    EXPECT_TRUE(entry.output.starts_with(centred("VELTRANE") + "\r\n\r\n"));
    EXPECT_TRUE(entry.output.ends_with("\r\nPress X To Exit Program\r\n\r\n"));
    EXPECT_EQ(entry.output.size(), 531u);
}

}  // namespace
}  // namespace veltrane
