/*
 * Feeds the bytes terminals send into a KeyDecoder and compares the keys that come out, written as
 * text by show. The tables go through expectKeys, which decodes each case with a new decoder: one
 * feed, then a flush, which plays the part of the Esc timeout. The other tests call feed, flush,
 * pending and takeFocus themselves, because they check what the decoder holds back between reads
 * and what the timeout does to it. Keys are appended to the caller's vector, so it gathers the
 * results of several feeds until a test clears it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontends/terminal/KeyDecoder.h"
#include "support/KeyCases.h"
#include "support/Keys.h"

namespace zendrak {
namespace {

// show writes such a key as "0," and its scan code, so ext(32) reads "0,32"; a character key is
// written as its code alone, 'a' as "97".
Key ext(int scan) {
    return Key::extended(scan);
}

using test::Expected;
using test::show;

// Turns the expected values into keys and prints them with the shared show, so both sides of a
// comparison have the same form. keysOf returns keys, so the inner call picks the other overload
// and does not recurse.
std::string show(const std::vector<Expected>& expected) {
    return show(test::keysOf(expected));
}

// A new decoder for each call keeps one case from leaking into the next. The flush settles input
// that could still go on: ESC O alone is Alt+O only once the timeout has passed.
std::vector<Key> decode(const std::string& bytes) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed(bytes, keys);
    decoder.flush(keys);
    return keys;
}

// bytes is a std::string and not a plain pointer, so a case can hold a NUL.
struct Case {
    const char* what;
    std::string bytes;
    std::vector<Expected> keys;
};

void expectKeys(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(show(decode(c.bytes)), show(c.keys));
    }
}

// The keys every front end must give alike, from the bytes an xterm sends for them.
TEST(KeyDecoder, TheSharedKeyTable) {
    for (const test::KeyCase& c : test::kKeyCases) {
        // A key without xterm bytes in the shared table has nothing to decode here.
        if (c.xterm == nullptr) {
            continue;
        }
        SCOPED_TRACE(c.what);
        // An expected key of none means that the bytes must give no key at all, so it becomes an
        // empty list and not a list holding an empty key.
        const std::vector<Key> expected =
            c.expected.none() ? std::vector<Key>{} : std::vector<Key>{c.expected};
        EXPECT_EQ(show(decode(c.xterm)), show(expected));
    }
}

TEST(KeyDecoder, DecodesEveryTerminalFamily) {
    // In the sequences with a modifier, the number after the semicolon tells it: 2 is Shift, 3
    // Alt, 5 Ctrl, so F1 is 59 plain and 84, 104 or 94 with them. Some strings are split after
    // \x1b because a hex escape takes in every hex digit that follows: "\x1bd" would be read as
    // one escape and not as ESC and d.
    const std::vector<Case> cases = {
        // xterm, VTE, kitty, tmux
        {"xterm F1", "\x1bOP", {ext(59)}},
        {"xterm F4", "\x1bOS", {ext(62)}},
        {"xterm F5", "\x1b[15~", {ext(63)}},
        {"xterm F6..F10",
         "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
         {ext(64), ext(65), ext(66), ext(67), ext(68)}},
        {"xterm F11 F12", "\x1b[23~\x1b[24~", {ext(133), ext(134)}},
        {"arrows", "\x1b[A\x1b[B\x1b[C\x1b[D", {ext(72), ext(80), ext(77), ext(75)}},
        {"keypad-mode arrows", "\x1bOA\x1bOD", {ext(72), ext(75)}},
        {"xterm Home End", "\x1b[H\x1b[F\x1bOH\x1bOF", {ext(71), ext(79), ext(71), ext(79)}},
        {"Insert Delete PgUp PgDn",
         "\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
         {ext(82), ext(83), ext(73), ext(81)}},
        {"Ctrl+Left, Ctrl+Right", "\x1b[1;5D\x1b[1;5C", {ext(115), ext(116)}},
        {"Shift+F1, Ctrl+F1, Alt+F1", "\x1b[1;2P\x1b[1;5P\x1b[1;3P", {ext(84), ext(94), ext(104)}},
        {"Shift+F5, Ctrl+F10, Alt+F12",
         "\x1b[15;2~\x1b[21;5~\x1b[24;3~",
         {ext(88), ext(103), ext(140)}},
        {"Ctrl+Home, Ctrl+End, Ctrl+PgUp, Ctrl+PgDn",
         "\x1b[1;5H\x1b[1;5F\x1b[5;5~\x1b[6;5~",
         {ext(119), ext(117), ext(132), ext(118)}},
        {"Shift+arrow is the arrow", "\x1b[1;2A", {ext(72)}},
        {"Shift+Tab", "\x1b[Z", {ext(15)}},
        // rxvt
        {"rxvt F1..F4", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~", {ext(59), ext(60), ext(61), ext(62)}},
        {"rxvt Home End", "\x1b[7~\x1b[8~", {ext(71), ext(79)}},
        {"rxvt Shift+F3, Ctrl+F1", "\x1b[25~\x1b[11^", {ext(86), ext(94)}},
        {"rxvt Ctrl+Left, Shift+Up", "\x1bOd\x1b[a", {ext(115), ext(72)}},
        // Linux console
        {"console F1..F5",
         "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
         {ext(59), ext(60), ext(61), ext(62), ext(63)}},
        {"console Home End", "\x1b[1~\x1b[4~", {ext(71), ext(79)}},
        // Alt with a key
        {"Alt+D",
         "\x1b"
         "d",
         {ext(32)}},
        {"Alt+Q, Alt+M, Alt+Z", "\x1bQ\x1bm\x1bz", {ext(16), ext(50), ext(44)}},
        {"Alt+1, Alt+0",
         "\x1b"
         "1\x1b"
         "0",
         {ext(120), ext(129)}},
    };
    expectKeys(cases);
}

TEST(KeyDecoder, CharactersAndControls) {
    // The NUL case passes its length, as the string would otherwise end at the NUL. The heart is
    // code 3 in the code page, the same as Ctrl+C, so it must give no key. In the Enter case four
    // bytes make three keys: CR LF, LF and CR.
    const std::vector<Case> cases = {
        {"letters keep their case", "aZ", {"a", "Z"}},
        {"Enter as CR, as LF, and CR LF as one", "\r\n\n\r", {"\r", "\r", "\r"}},
        {"Backspace as 127 and as 8", "\x7f\b", {"\b", "\b"}},
        {"Tab, Ctrl+C, Ctrl+Z", "\t\x03\x1a", {"\t", "\x03", "\x1a"}},
        {"NUL is dropped", std::string("a\0b", 3), {"a", "b"}},
        {"UTF-8 of code page glyphs", "\xc3\xa9\xe2\x96\x88\xc2\xa5", {"\x82", "\xdb", "\x9d"}},
        {"a glyph of a control code is no key", "\xe2\x99\xa5x", {"x"}},
        {"UTF-8 without a glyph is dropped", "\xe2\x82\xac\xf0\x9f\x98\x80q", {"q"}},
        {"stray high bytes are dropped",
         "\x80\xbf\xc0\xff\xfe"
         "a",
         {"a"}},
        {"a broken UTF-8 sequence gives its next byte back", "\xc3z", {"z"}},
        {"overlong and surrogate forms are dropped", "\xe0\x80\x80\xed\xa0\x80k", {"k"}},
    };
    expectKeys(cases);
}

TEST(KeyDecoder, UnknownSequencesAreSwallowedWhole) {
    // The q at the end of each case shows where the decoder stopped: ending a sequence too early
    // would let its last bytes out before the q, ending it too late would swallow the q.
    const std::vector<Case> cases = {
        {"unknown CSI final", "\x1b[99zq", {"q"}},
        {"unknown tilde number", "\x1b[99~q", {"q"}},
        {"private parameters", "\x1b[?1;2cq", {"q"}},
        {"focus event", "\x1b[Iq", {"q"}},
        {"unknown SS3", "\x1bOxq", {"q"}},
        {"keypad centre", "\x1b[Eq", {"q"}},
        {"console unknown", "\x1b[[Zq", {"q"}},
        {"a control byte breaks a sequence and counts", "\x1b[12\rq", {"\r", "q"}},
    };
    expectKeys(cases);
}

// Focus reports (xterm's mode 1004: CSI I when the focus comes, CSI O when it goes) are no keys;
// the last one read is told, however the bytes were cut.
TEST(KeyDecoder, FocusReportsAreToldNotKeys) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    // The report is cut after its "[", so the decoder has to carry the half sequence into the next
    // feed while "a" and "b" come through as keys.
    decoder.feed("a\x1b[", keys);
    decoder.feed("Ob", keys);
    EXPECT_EQ(show(keys), show(std::vector<Expected>{"a", "b"}));
    EXPECT_EQ(decoder.takeFocus(), KeyDecoder::Focus::out);
    // Taking the focus also clears it, so one report is told once.
    EXPECT_EQ(decoder.takeFocus(), KeyDecoder::Focus::none);
    decoder.feed("\x1b[O\x1b[I", keys);
    // Two reports came in a single feed; the later one replaces the earlier.
    EXPECT_EQ(decoder.takeFocus(), KeyDecoder::Focus::in);
    // With a parameter or after Alt's ESC it is no focus report.
    decoder.feed("\x1b[1O\x1b\x1b[O", keys);
    decoder.flush(keys);
    // The report before was already taken, so anything other than none would come from the two
    // sequences just fed.
    EXPECT_EQ(decoder.takeFocus(), KeyDecoder::Focus::none);
}

// An ESC with a byte after it is never the Esc key: Esc ends the game at most of its prompts.
TEST(KeyDecoder, EscWithCompanyIsNeverEsc) {
    // Left without its end, so that each use can add its own: BEL or ESC and a backslash.
    const std::string osc11 = "\x1b]11;rgb:0000/0000/0000";
    // Here too the q proves that what belongs to the ESC is consumed and nothing more. The cases
    // without it end in the middle of a possible sequence and get their result from the flush in
    // decode: ESC O, P and X become Alt keys, while ESC ] gives nothing.
    const std::vector<Case> cases = {
        {"Alt+Space", "\x1b q", {"q"}},
        {"Alt+Enter", "\x1b\rq", {"q"}},
        {"Alt+Backspace, Alt+Tab", "\x1b\x7f\x1b\tq", {"q"}},
        {"Alt+punctuation", "\x1b!\x1b;\x1b,\x1b~\x1b\"q", {"q"}},
        {"Alt+Ctrl+C is not Ctrl+C", "\x1b\x03q", {"q"}},
        {"Alt with a character beyond ASCII", "\x1b\xc3\xa9q", {"q"}},
        {"rxvt Alt+Up: ESC, then the sequence", "\x1b\x1b[A", {ext(152)}},
        {"rxvt Alt+F1, Alt+Delete", "\x1b\x1bOP\x1b\x1b[3~", {ext(104), ext(163)}},
        {"Alt+Esc has no code", "\x1b\x1bq", {"q"}},
        {"OSC ended by BEL", osc11 + "\aq", {"q"}},
        {"OSC ended by ESC \\", "\x1b]0;a title\x1b\\q", {"q"}},
        {"an ESC inside a string cuts it off and starts afresh",
         "\x1b]2;ti\x1b[Aq",
         {ext(72), "q"}},
        {"DCS", "\x1bP1$r0;1m\x1b\\q", {"q"}},
        {"APC, PM, SOS", "\x1b_app\x1b\\\x1b^pm\a\x1bXsos\x1b\\q", {"q"}},
        {"an empty OSC", "\x1b]\aq", {"q"}},
        {"Alt+] alone", "\x1b]", {}},
        {"Alt+O alone", "\x1bO", {ext(24)}},
        {"Alt+P alone", "\x1bP", {ext(25)}},
        {"Alt+X alone", "\x1bX", {ext(45)}},
    };
    expectKeys(cases);
    // Nothing of a string comes out however it is cut into reads.
    const std::string reply = osc11 + std::string(500, ';') + "\x1b\\q";
    // Reads of one byte also part the ESC from the backslash that ends the string, where a decoder
    // without memory would report Esc or a stray character. The 500 semicolons stay below the
    // length at which a string is cut off.
    for (std::size_t step = 1; step <= 4; ++step) {
        SCOPED_TRACE("reads of " + std::to_string(step));
        KeyDecoder decoder;
        std::vector<Key> keys;
        for (std::size_t at = 0; at < reply.size(); at += step) {
            decoder.feed(reply.substr(at, step), keys);
        }
        EXPECT_EQ(show(keys), "113");
        // Nothing may be left waiting, or a timeout would be asked for after the string is
        // complete.
        EXPECT_FALSE(decoder.pending());
    }
}

// The Esc timeout ends a string that never got its end; what comes after it is keys again.
TEST(KeyDecoder, AStringCutOffByTheTimeoutIsDropped) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed("\x1b]11;rgb:00", keys);
    EXPECT_TRUE(keys.empty());
    EXPECT_TRUE(decoder.pending()) << "the decoder must ask for the timeout";
    decoder.flush(keys);
    EXPECT_TRUE(keys.empty()) << "a cut-off string is no key, least of all Esc";
    // The same decoder goes on after the flush; were it still inside the string, "ab" would be
    // swallowed.
    decoder.feed("ab", keys);
    EXPECT_EQ(show(keys), "97 98");
}

// A string of more than 1024 bytes is no terminal's: it ends there, and the bytes after it are
// keys again.
TEST(KeyDecoder, OverlongStringsEndAtTheirBound) {
    // After 1024 bytes the string is over and both letters are keys. With 1023, as in the next
    // line, the x is the last byte of the string and y alone comes out.
    EXPECT_EQ(show(decode("\x1b]" + std::string(1024, 'a') + "xy")), "120 121");
    EXPECT_EQ(show(decode("\x1b]" + std::string(1023, 'a') + "xy")), "121");
}

TEST(KeyDecoder, AnOverlongSequenceIsDroppedWithoutHoldingKeysBack) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    const std::string run = "\x1b[" + std::string(200, '1') + "~q";
    for (std::size_t at = 0; at < run.size(); at += 10) {
        decoder.feed(run.substr(at, 10), keys);
        // By now 50 bytes have been fed, more than the decoder may hold for one sequence. From
        // here on it must not ask for the timeout, although the run has not ended yet.
        if (at >= 40) {
            EXPECT_FALSE(decoder.pending()) << "the run must not pile up at " << at;
        }
    }
    // Only the q is left: the remaining digits and the tilde must not turn into characters once
    // the sequence has been given up.
    EXPECT_EQ(show(keys), "113");
    EXPECT_EQ(show(decode(run)), "113") << "in one read the same run gives the same keys";
}

TEST(KeyDecoder, LoneEscWaitsForTheTimeout) {
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed("\x1b", keys);
    EXPECT_TRUE(keys.empty()) << "Esc must wait: an Alt key or a sequence may follow";
    EXPECT_TRUE(decoder.pending());
    decoder.flush(keys);
    EXPECT_EQ(show(keys), "27");
    EXPECT_FALSE(decoder.pending());

    // The same Esc followed by a letter within the timeout is Alt with the letter.
    keys.clear();
    // The decoder is used again after the flush, which also shows that no trace of the first Esc
    // remains.
    decoder.feed("\x1b", keys);
    decoder.feed("d", keys);
    EXPECT_EQ(show(keys), "0,32");

    // After the timeout the letter is a letter of its own.
    keys.clear();
    decoder.feed("\x1b", keys);
    // The flush between the two feeds is the whole difference from the case above: it turns the
    // ESC into a key before the letter arrives.
    decoder.flush(keys);
    decoder.feed("d", keys);
    EXPECT_EQ(show(keys), "27 100");
}

TEST(KeyDecoder, SequencesSplitAcrossReads) {
    const std::vector<std::string> sequences = {"\x1b[15;5~", "\x1b[[E", "\x1bOP", "\xe2\x96\x88",
                                                "\x1b[1;3D"};
    for (const std::string& sequence : sequences) {
        // The uncut sequence sets the result, so this test checks that cutting changes nothing;
        // whether the key itself is right is left to the tables.
        const std::string whole = show(decode(sequence));
        // Runs through each place where both parts hold at least one byte: the 7 bytes of the
        // first sequence give six cuts.
        for (std::size_t cut = 1; cut < sequence.size(); ++cut) {
            SCOPED_TRACE(whole + " cut at " + std::to_string(cut));
            KeyDecoder decoder;
            std::vector<Key> keys;
            decoder.feed(sequence.substr(0, cut), keys);
            // None of these sequences has a beginning that is a key without a timeout, so a key at
            // this point means the decoder gave up too early.
            EXPECT_TRUE(keys.empty());
            decoder.feed(sequence.substr(cut), keys);
            // No flush is called: the last byte must complete the key by itself.
            EXPECT_EQ(show(keys), whole);
            EXPECT_FALSE(decoder.pending());
        }
    }
    // An unfinished sequence at the timeout is dropped, not delivered as characters.
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.feed("\x1b[1;", keys);
    decoder.flush(keys);
    decoder.feed("x", keys);
    // The x counts as a plain letter, so the flush dropped the unfinished sequence together with
    // the decoder's place in it.
    EXPECT_EQ(show(keys), "120");
}

TEST(KeyDecoder, PasteBurstKeepsEveryKeyInOrder) {
    // A pasted name with a line end, arrows and UTF-8 mixed in, fed in reads of 7 bytes.
    const std::string burst = "Ann \xc3\xa9\x1b[C\x1b[D\r\nBob\x7f\x1bOQ";
    KeyDecoder decoder;
    std::vector<Key> keys;
    // The first read ends right after the ESC of the right arrow, so its "[C" comes with the
    // second. Without memory across reads this would give Esc and two characters.
    for (std::size_t at = 0; at < burst.size(); at += 7) {
        decoder.feed(burst.substr(at, 7), keys);
    }
    decoder.flush(keys);
    // The accented letter becomes its code page code 130, CR LF a single 13 and byte 127 the
    // Backspace code 8; the last key is F2.
    EXPECT_EQ(show(keys), "65 110 110 32 130 0,77 0,75 13 66 111 98 8 0,60");
}

} // namespace
} // namespace zendrak
