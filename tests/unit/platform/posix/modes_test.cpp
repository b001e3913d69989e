// The raw mode taken from a terminal's own modes.
#include <gtest/gtest.h>

#include <termios.h>

#include "platform/posix/modes.hpp"

namespace veltrane {
namespace {

// A terminal as a shell leaves it (stty sane, UTF-8 input).
termios cookedModes() {
    termios modes{};
    modes.c_iflag = BRKINT | ICRNL | IXON | IUTF8 | IMAXBEL;
    modes.c_oflag = OPOST | ONLCR;
    // Seven bits with parity differ from the eight without parity that raw mode needs, so the test
    // cannot pass on a field left as it was.
    modes.c_cflag = CS7 | PARENB | CREAD | HUPCL;
    modes.c_lflag = ISIG | ICANON | IEXTEN | ECHO | ECHOE | ECHOK | ECHOCTL | ECHOKE;
    modes.c_cc[VINTR] = 3;
    modes.c_cc[VMIN] = 1;
    // Not zero, so that the raw modes are seen to reset it.
    modes.c_cc[VTIME] = 5;
    cfsetispeed(&modes, B38400);
    cfsetospeed(&modes, B38400);
    return modes;
}

TEST(RawModes, EveryKeyArrivesAtOnceAsItsOwnByteAndNothingIsEchoedOrTranslated) {
    const termios raw = rawModesFrom(cookedModes());
    EXPECT_EQ(raw.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u) << "line editing, echo or signal keys left on";
    EXPECT_EQ(raw.c_iflag & (ICRNL | IXON | BRKINT | ISTRIP), 0u) << "input bytes still translated";
    EXPECT_EQ(raw.c_oflag & OPOST, 0u) << "output still post-processed";
    // CSIZE masks a field of several bits, so the masked value is compared as a whole; PARENB in
    // the mask requires parity to be off.
    EXPECT_EQ(raw.c_cflag & (CSIZE | PARENB), static_cast<tcflag_t>(CS8));
    EXPECT_EQ(raw.c_cc[VMIN], 1);
    // With VMIN at 1, a zero VTIME makes a read wait without limit for the first byte and then
    // return at once.
    EXPECT_EQ(raw.c_cc[VTIME], 0);
}

TEST(RawModes, KeepsWhatRawModeNeedNotChange) {
    const termios cooked = cookedModes();
    const termios raw = rawModesFrom(cooked);
    EXPECT_TRUE(raw.c_iflag & IUTF8);
    EXPECT_TRUE(raw.c_cflag & CREAD);
    EXPECT_TRUE(raw.c_cflag & HUPCL);
    EXPECT_EQ(raw.c_cc[VINTR], 3);
    EXPECT_EQ(cfgetospeed(&raw), cfgetospeed(&cooked));
}

TEST(RawModes, AreToldFromModesThatTookOnlyPartOfTheChange) {
    const termios cooked = cookedModes();
    EXPECT_TRUE(modesAreRaw(rawModesFrom(cooked)));
    EXPECT_FALSE(modesAreRaw(cooked));
    termios partly = rawModesFrom(cooked);
    partly.c_lflag |= ECHO;  // the terminal kept its echo
    EXPECT_FALSE(modesAreRaw(partly));
    // Starts again from full raw modes, since the echo bit set above would be enough to refuse
    // them and hide the check on VMIN.
    partly = rawModesFrom(cooked);
    partly.c_cc[VMIN] = 0;
    EXPECT_FALSE(modesAreRaw(partly));
}

}  // namespace
}  // namespace veltrane
