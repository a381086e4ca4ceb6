/*
 * Runs Luam text through parseLuamText and checks the statements that come out, or the exact
 * message and line with which the text is refused. A statement carries a name, its line and one
 * argument group for each string, table or bracket pair that follows the name. failureOf turns a
 * thrown Fail into a string, so refusals are compared like plain values. The last test passes
 * parsed statements on to the helpers that check argument counts and names, and calls the text and
 * count decoders directly.
 */
#include "song/luam/Syntax.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

using namespace mv;
using namespace luamtest;

namespace
{
std::vector<LuamStatement> parse (const std::string& text) { return parseLuamText (text); }

std::string nestedTables (int depth)
{
    std::string text = "f";
    for (int i = 0; i < depth; ++i)
        text += (i == depth - 1 ? "\n{" : "{");
    text.append ((size_t) depth, '}');
    return text;
}

struct Refusal
{
    // A std::string and not a C string, because some rows hold a zero byte and must give their
    // length, as with the 5 bytes of f(1) and its final zero.
    std::string text;
    std::string expected;
};

// Every refusal of the text layer, with its message and line.
const Refusal refusals[] = {
    { "f('abc\n')", atLine (1, "texte non fermé") },
    { "\n\nf('abc", atLine (3, "texte non fermé") },
    { "f('a\\\nb\\q')", atLine (1, "séquence d'échappement invalide dans un texte") },
    { "f('\\256')", atLine (1, "séquence d'échappement invalide dans un texte") },
    { "f('\\x41')", atLine (1, "séquence d'échappement invalide dans un texte") },
    { "f('a\\zb')", atLine (1, "séquence d'échappement invalide dans un texte") },
    { "f('a\\\rb')", atLine (1, "séquence d'échappement invalide dans un texte") },
    { "f('a\\", atLine (1, "séquence d'échappement invalide dans un texte") },
    { "\nf([==[ abc ]=]", atLine (2, "texte ou commentaire long non fermé") },
    { "--[[ comment\n\n", atLine (1, "texte ou commentaire long non fermé") },
    { "f(1) $", atLine (1, "caractère inattendu « $ »") },
    { "f(1) \xC3\xA9", atLine (1, "caractère inattendu « é »") },
    { "f(1) \x80", atLine (1, "caractère inattendu « \\x80 »") },
    { std::string ("f(1)\0", 5), atLine (1, "caractère inattendu « \\x00 »") },
    // The program's texts cannot hold a zero byte, written or escaped: refused, not cut short.
    { std::string ("f(1,\n'a\0b')", 11), atLine (2, "caractère nul dans un texte") },
    { "f('\\n', \"x\\0\")", atLine (1, "caractère nul dans un texte") },
    { "f('a\\000')", atLine (1, "caractère nul dans un texte") },
    { std::string ("f([==[\n\0]==])", 13), atLine (1, "caractère nul dans un texte") },
    { "f(1.2.3)", atLine (1, "nombre mal formé : 1.2.3") },
    { "f(0x10)", unsupported (1, "nombre hexadécimal") },
    { "(1)", atLine (1, "appel de fonction attendu (par exemple notes(…))") },
    { "song", atLine (1, "« song » : appel de fonction attendu") },
    { "f 1", atLine (1, "« f » : appel de fonction attendu") },
    { "\n\nlocal x = 1", unsupported (3, "variable locale (local)") },
    { "\n\nx = 1", unsupported (3, "affectation de variable (x)") },
    { "for i = 1, 2 do end", unsupported (1, "boucle (for)") },
    { "if x then end", unsupported (1, "condition (if)") },
    { "function f() end", unsupported (1, "fonction (function)") },
    { "return", unsupported (1, "return") },
    { "goto x", unsupported (1, "instruction Lua (goto)") },
    { "a.b(1)", unsupported (1, "accès à un champ ou appel de méthode (a)") },
    { "a:b(1)", unsupported (1, "accès à un champ ou appel de méthode (a)") },
    { "a[1] = 2", unsupported (1, "accès à un champ ou appel de méthode (a)") },
    { "f(1 2)", atLine (1, "« , » ou « ) » attendu") },
    { "f(1,)", atLine (1, "valeur attendue (texte, nombre, true, false ou table)") },
    { "f(1,\n", atLine (2, "valeur attendue (texte, nombre, true, false ou table)") },
    { "f((1))", unsupported (1, "expression entre parenthèses") },
    { "f(x)", unsupported (1, "variable ou constante (x)") },
    { "f(g(1))", unsupported (1, "appel de fonction dans une valeur (g)") },
    { "f(g 'a')", unsupported (1, "appel de fonction dans une valeur (g)") },
    { "f(not 1)", unsupported (1, "instruction Lua (not)") },
    { "f(function() end)", unsupported (1, "fonction (function)") },
    { "f(3 - 1)", unsupported (1, "calcul ou concaténation dans une valeur (« - »)") },
    { "f('a'\n.. 'b')", unsupported (2, "calcul ou concaténation dans une valeur (« . »)") },
    { "f{ 'a' = 1 }", unsupported (1, "calcul ou concaténation dans une valeur (« = »)") },
    { "f{ [1] = 2 }", unsupported (1, "clé calculée dans une table ([…] = …)") },
    { "f\n{ 1, 2,", atLine (2, "table non fermée") },
    { "f\n{ 1, 2", atLine (2, "« , » ou « } » attendu dans la table") },
    { "f{ 1 2 }", atLine (1, "« , » ou « } » attendu dans la table") },
    { nestedTables (65), atLine (2, "Tables imbriquées sur plus de 64 niveaux : fichier refusé.") },
};

TEST (LuamSyntax, RefusesWithMessageAndLine)
{
    // A row that parses without failing gives "(no failure)" and so shows up as a mismatch. The
    // line expected for a broken text is the one where the text opens, even if the bad escape
    // comes a line later; a missing value or a stray operator is reported on its own line.
    for (const auto& row : refusals)
        EXPECT_EQ (failureOf ([&] { parse (row.text); }), row.expected) << row.text;
}

TEST (LuamSyntax, ReadsStatementsAndValues)
{
    const auto statements =
        parse ("-- note\n--[==[ long\n]] still ]==]\n"
               "song { format = 'luam', version = \"0.5\", title = [[\nGamme]] };\n"
               "track 'Piano' { instrument = 'piano' }\n"
               "f(-3, - 3, 1e5, 5., .5, true, false, nil, {1, 2,}, {1; 2}, {}, { a = 1, a = 2 })\n"
               "g()");

    // Comments and the semicolon after song make no statement of their own.
    ASSERT_EQ (statements.size(), 4u);
    EXPECT_EQ (statements[0].name, "song");
    EXPECT_EQ (statements[0].line, 4);
    const auto& song = statements[0].argumentGroups.at (0).at (0);
    EXPECT_EQ (song.field ("format")->text, "luam");
    EXPECT_EQ (song.field ("title")->text, "Gamme") << "a long text drops its first line feed";

    // A string followed by a table gives two groups of one value each, not one group of two.
    EXPECT_EQ (statements[1].argumentGroups.size(), 2u);
    EXPECT_EQ (statements[1].argumentGroups[0][0].text, "Piano");

    // nil takes a place in the list like any other value; without it the tables after it would
    // move down by one.
    const auto& values = statements[2].argumentGroups.at (0);
    EXPECT_EQ (statements[2].line, 7) << "the long title spans a line";
    ASSERT_EQ (values.size(), 12u);
    // A minus sign may stand apart from its number, so "- 3" is read as -3, while "3 - 1" is
    // refused as a calculation.
    const double numbers[] = { -3, -3, 100000, 5, 0.5 };
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (values[(size_t) i].number, numbers[i]) << i;
    EXPECT_TRUE (values[5].boolean);
    // The kind is checked as well, so that false is told apart from nil.
    EXPECT_EQ (values[6].kind, LuamValue::Kind::boolean);
    EXPECT_FALSE (values[6].boolean);
    EXPECT_TRUE (values[7].isNil());
    // The comma after the last item adds no empty item, and a semicolon separates items just as a
    // comma does.
    EXPECT_EQ (values[8].items().size(), 2u);
    EXPECT_EQ (values[9].items().size(), 2u);
    EXPECT_TRUE (values[10].isTable());
    EXPECT_TRUE (values[10].items().empty());
    // Both entries named a stay in the table; only the lookup by name settles on the first.
    EXPECT_EQ (values[11].keys().size(), 2u);
    EXPECT_EQ (values[11].field ("a")->number, 1.0) << "the first of duplicate keys";

    // Empty brackets still give one group, with nothing in it, so at (0) does not throw.
    EXPECT_TRUE (statements[3].argumentGroups.at (0).empty());
}

TEST (LuamSyntax, DecodesEscapesAndCountsLines)
{
    const auto statements =
        parse ("f('a\\tb\\65', 'a\\fb', \"q\\\"\\'\\\\\", 'x\\\ny', 'caf\xC3\xA9', '\\1\\10')\n"
               "--[[ one\ntwo\nthree ]] g(1)\n"
               "h(1)");
    const auto& values = statements.at (0).argumentGroups.at (0);
    // The digits after a backslash are decimal: \65 is the byte 65, the letter A.
    EXPECT_EQ (values[0].text, "a\tbA");
    EXPECT_EQ (values[1].text, "ab");
    EXPECT_EQ (values[2].text, "q\"'\\");
    EXPECT_EQ (values[3].text, "x\ny");
    EXPECT_EQ (values[4].text, "caf\xC3\xA9");
    // \10 is read as one escape, the byte 10, which is a line feed, and not as \1 followed by a 0.
    EXPECT_EQ (values[5].text, "\x01\n");
    EXPECT_EQ (statements.at (1).line, 5) << "line feeds after a backslash and in a long comment count";
    EXPECT_EQ (statements.at (2).line, 6);

    // 1e is the number 1 followed by the name e.
    EXPECT_EQ (failureOf ([] { parse ("h(1e)"); }), atLine (1, "« , » ou « ) » attendu"));
}

TEST (LuamSyntax, TableDepthLimitIsSixtyFour)
{
    // Depth 65 is refused in the table above, so the two checks together fix the limit from both
    // sides.
    EXPECT_EQ (failureOf ([] { parse (nestedTables (64)); }), "(no failure)");
}

TEST (LuamSyntax, Helpers)
{
    const auto statements = parse ("f(1, 2)\ng{}{}\nh('plein-jeu', 'plein jeu', 3)");
    EXPECT_EQ (expectLuamArguments (statements[0], 1, 2).size(), 2u);
    // f has two arguments, below the minimum of 3. The check before it shows that the upper bound
    // itself is allowed.
    EXPECT_EQ (failureOf ([&] { expectLuamArguments (statements[0], 3, 4); }),
               atLine (1, "f : arguments invalides"));
    // Each group of g holds exactly one value, so it is the second group that gets the call
    // refused.
    EXPECT_EQ (failureOf ([&] { expectLuamArguments (statements[1], 1, 1); }),
               atLine (2, "g : arguments invalides"));

    const auto& names = statements[2].argumentGroups[0];
    EXPECT_EQ (parseLuamName (names[0], "preset"), "plein-jeu");
    const auto refused =
        atLine (3, "preset : nom attendu, fait de lettres, de chiffres et de - (par exemple \"plein-jeu\")");
    EXPECT_EQ (failureOf ([&] { parseLuamName (names[1], "preset"); }), refused);
    // A number is refused with the same message as a badly formed name, although its digit would
    // be allowed in a text.
    EXPECT_EQ (failureOf ([&] { parseLuamName (names[2], "preset"); }), refused);

    // Bytes that are not UTF-8 become U+FFFD; a zero byte ends the text.
    EXPECT_EQ (luamText ("caf\xC3\xA9"), juce::String::fromUTF8 ("caf\xC3\xA9"));
    // The literal is split because the hex escape would otherwise take the b as one more digit.
    // The lone \xC3 at the end starts a sequence that never finishes, and gives one replacement
    // character.
    EXPECT_EQ (luamText ("a\xFF"
                         "b\xC3"),
               juce::String::fromUTF8 ("a\xEF\xBF\xBD"
                                       "b\xEF\xBF\xBD"));
    // These three bytes would encode the surrogate U+D800. Each byte is replaced separately, hence
    // three replacement characters.
    EXPECT_EQ (luamText ("\xED\xA0\x80"), juce::String::fromUTF8 ("\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"))
        << "no surrogates";
    EXPECT_EQ (luamText (std::string_view ("ab\0cd", 5)), "ab");

    // Leading zeros count towards the length: twelve digits are accepted whatever their value, and
    // thirteen are refused. Bad input gives an empty result here, not a Fail.
    EXPECT_EQ (parseLuamCount ("000000000012"), 12);
    EXPECT_EQ (parseLuamCount ("999999999999"), 999999999999);
    for (const char* bad : { "", "1234567890123", "+1", " 1", "1 ", "1.0", "-1" })
        EXPECT_FALSE (parseLuamCount (bad).has_value()) << bad;
}
} // namespace
