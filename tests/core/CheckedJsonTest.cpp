/*
 * Pins down what the JSON parser accepts, which fault it reports for each kind of bad text, and
 * how its limits change that. Each test hands a text to parse, as raw bytes or as a juce::String,
 * and inspects the returned value and fault together. A refused text must carry a void value, so a
 * caller never sees a half-read document.
 */
#include "core/CheckedJson.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using mv::json::Fault;

TEST (CheckedJson, ReadsValuesAsJuceJsonWould)
{
    const auto parsed = mv::json::parse (std::string_view (
        R"({"i":-42,"big":5000000000,"d":2.5,"e":1e3,"t":true,"f":false,"n":null,"s":"a\"\\\/\b\f\n\r\t\u00e9",)"
        R"("a":[1,[2]],"o":{"k":"v"},"k":1,"k":2})"));
    ASSERT_TRUE (parsed.ok());
    const auto& v = parsed.value;
    // The type is checked apart from the value because a juce::var converts on a cast, which would
    // hide a number stored as the wrong type. 5000000000 does not fit in 32 bits and becomes an
    // int64, while 1e3 stays a double although it is whole.
    EXPECT_TRUE (v["i"].isInt());
    EXPECT_EQ ((int) v["i"], -42);
    EXPECT_TRUE (v["big"].isInt64());
    EXPECT_EQ ((juce::int64) v["big"], 5000000000LL);
    EXPECT_TRUE (v["d"].isDouble());
    EXPECT_EQ ((double) v["d"], 2.5);
    EXPECT_TRUE (v["e"].isDouble());
    EXPECT_EQ ((double) v["e"], 1000.0);
    EXPECT_TRUE (v["t"].isBool() && (bool) v["t"]);
    EXPECT_TRUE (v["f"].isBool() && !(bool) v["f"]);
    // JSON null gives the same void value as a refused text, so only the fault tells the two
    // apart.
    EXPECT_TRUE (v["n"].isVoid());
    EXPECT_EQ (v["s"].toString(), juce::String::fromUTF8 ("a\"\\/\b\f\n\r\t\xC3\xA9"));
    EXPECT_EQ (v["a"].size(), 2);
    EXPECT_EQ ((int) v["a"][1][0], 2);
    EXPECT_EQ (v["o"]["k"].toString(), "v");
    EXPECT_EQ ((int) v["k"], 2); // the last of a repeated key
}

TEST (CheckedJson, CharactersPastTheBasicPlaneReadBack)
{
    // U+1F3B9 lies above U+FFFF, so its escaped form is the pair D83C DFB9, which the parser must
    // join into one character.
    const auto piano = juce::String::charToString (0x1F3B9);
    juce::DynamicObject::Ptr object (new juce::DynamicObject());
    object->setProperty ("name", "Clavier " + piano);
    const auto written = juce::JSON::toString (juce::var (object.get()), true); // escapes as a surrogate pair

    const auto parsed = mv::json::parse (written);
    ASSERT_TRUE (parsed.ok());
    EXPECT_EQ (parsed.value["name"].toString(), "Clavier " + piano);

    // So does a bell, which juce::JSON writes as "\a".
    object->setProperty ("name", juce::String ("a") + juce::String::charToString (7));
    EXPECT_EQ (
        mv::json::parse (juce::JSON::toString (juce::var (object.get()), true)).value["name"].toString(),
        juce::String ("a") + juce::String::charToString (7));

    // Raw UTF-8 reads back too; a lone surrogate becomes U+FFFD.
    EXPECT_EQ (mv::json::parse (std::string_view ("\"\xF0\x9F\x8E\xB9\"")).value.toString(), piano);
    EXPECT_EQ (mv::json::parse (std::string_view (R"("\ud83c!")")).value.toString(),
               juce::String::charToString (0xFFFD) + "!");
}

TEST (CheckedJson, RefusesHostileAndMalformedTexts)
{
    struct Case
    {
        // A std::string, not a C string, because one case holds a NUL byte in the middle and has
        // to keep its full length of 10.
        std::string text;
        Fault fault;
    };
    // Nesting of 64 is the deepest accepted by default, and brackets inside a string do not count.
    // A fault is reported where it is met: the numbers too large for 64 bits give badNumber
    // although the closing brace is missing as well. 10e308 is 1e309, past the largest double, so
    // the digits count along with the exponent. An empty key is refused although standard JSON
    // allows it.
    const Case cases[] = {
        { std::string (100000, '['), Fault::tooDeep },
        // A quote inside a string never ends it early: the depth is counted by the parser itself.
        { R"({"x":['"', )" + std::string (100000, '['), Fault::syntax },
        { R"({"x":[")" + std::string (64, '[') + "\"]}", Fault::none },
        { std::string (64, '[') + std::string (64, ']'), Fault::none },
        { std::string (65, '[') + std::string (65, ']'), Fault::tooDeep },
        { R"({"m":78368488883648488888)", Fault::badNumber },
        { R"({"m":-9223372036854775809})", Fault::badNumber },
        { R"({"x":1e11111111111})", Fault::badNumber },
        { R"({"x":-1e400})", Fault::badNumber },
        { R"({"x":10e308})", Fault::badNumber },
        { "\xFB\x5B\x69", Fault::badUtf8 },
        { "{\"a\":\"\xC3\"}", Fault::badUtf8 },
        { R"({"a":"\u0000"})", Fault::syntax },
        { std::string ("{\"a\":\"x\0\"}", 10), Fault::syntax },
        { R"({"":1})", Fault::syntax },
        { R"({'a':1})", Fault::syntax },
        { R"([1,])", Fault::syntax },
        { R"([01])", Fault::syntax },
        { R"([1.])", Fault::syntax },
        { R"([.5])", Fault::syntax },
        { R"([1] x)", Fault::syntax },
        { R"("\x")", Fault::syntax },
        { R"("\u12")", Fault::syntax },
        { "", Fault::syntax },
        { "tru", Fault::syntax },
        { "\"open", Fault::syntax },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text.substr (0, 80));
        const auto parsed = mv::json::parse (std::string_view (c.text));
        EXPECT_EQ (parsed.fault, c.fault);
        if (c.fault != Fault::none)
        {
            EXPECT_TRUE (parsed.value.isVoid());
        }
    }
}

TEST (CheckedJson, TinyNumbersAreZeroAndLimitsApply)
{
    EXPECT_EQ ((double) mv::json::parse (std::string_view ("1e-400")).value, 0.0);
    EXPECT_EQ ((double) mv::json::parse (std::string_view ("0.000001e-400")).value, 0.0);
    // This is 1e10 times 1e-320, or 1e-310, which a double can still hold: a very small exponent
    // alone is no fault.
    EXPECT_EQ (mv::json::parse (std::string_view ("10000000000e-320")).fault, Fault::none);

    mv::json::Limits small;
    // The text below is 5 bytes long, one over this limit.
    small.maxBytes = 4;
    EXPECT_EQ (mv::json::parse (std::string_view ("[1,2]"), small).fault, Fault::tooBig);
    // The size limit is raised again so that the 5 bytes of the next text pass it and only its
    // second level of nesting can be refused.
    small.maxBytes = 100;
    small.maxDepth = 1;
    EXPECT_EQ (mv::json::parse (std::string_view ("[[1]]"), small).fault, Fault::tooDeep);

    mv::json::Limits repairing;
    // Without this flag an ill-formed byte refuses the whole text with badUtf8, as the cases above
    // expect.
    repairing.repairUtf8 = true;
    const auto parsed = mv::json::parse (std::string_view ("[\"a\xFF\"]"), repairing);
    ASSERT_TRUE (parsed.ok());
    EXPECT_EQ (parsed.value[0].toString(), "a" + juce::String::charToString (0xFFFD));
}
} // namespace
