// The data reader: every refusal names the file and the field, numbers are checked in their
// field's type and range, unknown fields are refused, colours are colour text.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/core/DataReader.h"
#include "support/TempDir.h"

namespace cs {
namespace {

// Reads `text` as f.json with `read(root)` and returns the first fault ("" when clean).
template <class Read> std::string ReadText(const std::string& text, Read&& read) {
  // The first argument is only the name put in front of messages; no file is opened, because the
  // text goes in through Parse.
  DataReader r("f.json");
  r.Parse(text);
  {
    // The inner block matters: a DataObject reports the fields nobody asked for when it goes out
    // of scope, so root must be gone before error() is read. Without the block, an unknown field
    // would be missed.
    DataObject root = r.Root();
    read(root);
  }
  return r.error();
}

TEST(DataReader, NumbersAreCheckedInTheirFieldsTypeAndRange) {
  // Each row is one JSON number (or a wrong kind of value) read through one overload. The bounds
  // themselves are taken: 10 passes for -10..10 and -3 passes for -3..100. Whole numbers are
  // judged by how they are written, so 7.0 is refused for an int, and 1e10 fails as not whole
  // before its range matters.
  struct Case {
    const char* value; // the JSON text of field "v"
    const char* type;  // float, int, above (float above 0), uint64
    const char* error; // after "f.json: field \"v\" ", or "" when taken
  } cases[] = {
      {"2.5", "float", ""},
      {"-10", "float", ""},
      {"10", "float", ""},
      {"10.001", "float", "must be from -10 to 10"},
      {"1e39", "float", "must be from -10 to 10"},   // beyond a float: would become inf
      {"-1e39", "float", "must be from -10 to 10"},
      {"1e308", "float", "must be from -10 to 10"},
      {"2147483648", "float", "must be from -10 to 10"},
      {"18446744073709551615", "float", "must be from -10 to 10"},
      {"\"3\"", "float", "must be a number"},
      {"true", "float", "must be a number"},
      {"null", "float", "must be a number"},
      {"0", "above", "must be above 0"},
      {"-1", "above", "must be above 0"},
      {"0.001", "above", ""},
      {"6", "above", "must be at most 5"},
      {"1e39", "above", "must be at most 5"},
      {"7", "int", ""},
      {"-3", "int", ""},
      {"2147483648", "int", "must be from -3 to 100"},   // beyond an int
      {"18446744073709551615", "int", "must be from -3 to 100"},
      {"-9223372036854775808", "int", "must be from -3 to 100"},
      {"1e10", "int", "must be a whole number"},
      {"7.0", "int", "must be a whole number"},
      {"2.5", "int", "must be a whole number"},
      {"18446744073709551615", "uint64", ""},
      {"-1", "uint64", "must be from 0 to 18446744073709551615"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    // 42 marks "not written". All three variables start with it, so a refused read that still
    // stored something, such as a clamped 10 or an int wrapped by overflow, would show up below.
    float f = 42;
    int i = 42;
    uint64_t u = 42;
    // Wraps the value into a one-field document, for example {"v": 2.5}, and makes exactly one of
    // the four reads on it. If no type matched, "v" would be left unread and reported as unknown.
    std::string err = ReadText(std::string("{\"v\": ") + c.value + "}", [&](DataObject& o) {
      std::string type = c.type;
      if (type == "float") o.Number("v", f, -10, 10);
      // Above(0) makes the lower bound exclusive, so 0 is refused while 0.001 passes; the upper
      // bound 5 stays inclusive.
      if (type == "above") o.Number("v", f, Above(0), 5);
      if (type == "int") o.Number("v", i, -3, 100);
      // The full 64-bit range is allowed here, so the only thing left to refuse is a sign: -1 must
      // not wrap round to 18446744073709551615.
      if (type == "uint64") o.Number("v", u, 0, UINT64_MAX);
    });
    // An empty expected text means the value is taken; the first character tells the two apart.
    if (*c.error) {
      EXPECT_EQ(err, std::string("f.json: field \"v\" ") + c.error);
      EXPECT_EQ(f, 42) << "a refused value is not stored";
      EXPECT_EQ(i, 42);
      EXPECT_EQ(u, 42u);
    } else {
      EXPECT_EQ(err, "");
    }
  }
}

TEST(DataReader, UnknownFieldsAreRefusedWithTheirPath) {
  // The set of known fields is whatever this function asks for, not a separate schema. The texts
  // with "coneSpacng" do not hold "coneSpacing", so the name suggested can only come from the
  // reads made here. "comment" is accepted without being asked for, provided it is a text.
  auto read = [](DataObject& root) {
    float spacing = 7, width = 0;
    root.Number("width", width, 1, 100);
    root.OptionalNumber("coneSpacing", spacing, 0, 100);
    // Most rows have no "fog". Reading the required "start" from the absent object then records
    // nothing, which is why the first row ends without a fault.
    DataObject fog = root.OptionalObject("fog");
    fog.Number("start", spacing, 0, 1000);
    // An absent optional list has size 0, so the loop is skipped for rows without "segments".
    DataList segs = root.OptionalList("segments", 0, 10);
    for (size_t i = 0; i < segs.size(); ++i) {
      // Each entry's object ends with its loop pass and reports its own leftover fields then,
      // under a path with the index: "arc" in the second entry becomes segments[1].arc.
      DataObject s = segs.Object(i);
      s.OptionalNumber("straight", width, 0, 1000);
    }
  };
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"width": 5, "coneSpacing": 3})", ""},
      {R"({"width": 5, "comment": "a note for the author"})", ""},
      {R"({"width": 5, "coneSpacng": 3})", R"(f.json: field "coneSpacng" is unknown (did you mean "coneSpacing"?))"},
      {R"({"width": 5, "conespacing": 3})", R"(f.json: field "conespacing" is unknown (did you mean "coneSpacing"?))"},
      {R"({"width": 5, "banana": 3})", R"(f.json: field "banana" is unknown)"},
      {R"({"width": 5, "fog": {"start": 1, "ends": 9}})", R"(f.json: field "fog.ends" is unknown)"},
      {R"({"width": 5, "segments": [{"straight": 1}, {"straight": 2, "arc": 3}]})",
       R"(f.json: field "segments[1].arc" is unknown)"},
      {R"({"width": 5, "comment": 12})", R"(f.json: field "comment" must be a text)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadText(c.text, read), c.error) << c.text;
}

TEST(DataReader, ShapesAndTextsAreCheckedWithTheirPath) {
  enum class Kind { A, B };
  // Apart from the first row, each text breaks one thing only, so the first fault is also the one
  // under test.
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"name": "x", "pts": [[1,2,3]], "kind": "b", "on": true, "tint": "FF000080"})", ""},
      {R"({"pts": [[1,2,3]], "kind": "a", "on": true, "tint": "FF0000"})", R"(f.json: field "name" is missing)"},
      {R"({"name": "", "pts": [[1,2,3]], "kind": "a", "on": true, "tint": "FF0000"})",
       R"(f.json: field "name" must not be empty)"},
      {R"({"name": 3, "pts": [[1,2,3]], "kind": "a", "on": true, "tint": "FF0000"})",
       R"(f.json: field "name" must be a text)"},
      {R"({"name": "xxxxxxxxxxx", "pts": [[1,2,3]], "kind": "a", "on": true, "tint": "FF0000"})",
       R"(f.json: field "name" must be at most 10 bytes long)"},
      {R"({"name": "x", "pts": [], "kind": "a", "on": true, "tint": "FF0000"})",
       R"(f.json: field "pts" must hold at least 1 entries)"},
      {R"({"name": "x", "pts": [[1,2,3],[1,2,3],[1,2,3]], "kind": "a", "on": true, "tint": "FF0000"})",
       R"(f.json: field "pts" must hold at most 2 entries)"},
      {R"({"name": "x", "pts": {"a": 1}, "kind": "a", "on": true, "tint": "FF0000"})", R"(f.json: field "pts" must be a list)"},
      {R"({"name": "x", "pts": [[1,2]], "kind": "a", "on": true, "tint": "FF0000"})",
       R"(f.json: field "pts[0]" must be a list of 3 numbers)"},
      {R"({"name": "x", "pts": [[1,2,3],[1,2e10,3]], "kind": "a", "on": true, "tint": "FF0000"})",
       R"(f.json: field "pts[1][1]" must be from -1000 to 1000)"},
      {R"({"name": "x", "pts": [[1,2,3]], "kind": "c", "on": true, "tint": "FF0000"})",
       R"(f.json: field "kind" must be one of "a", "b")"},
      {R"({"name": "x", "pts": [[1,2,3]], "kind": "a", "on": 1, "tint": "FF0000"})",
       R"(f.json: field "on" must be true or false)"},
      {R"({"name": "x", "pts": [[1,2,3]], "kind": "a", "on": true, "tint": "ff0000"})",
       R"(f.json: field "tint" must be colour text RRGGBB or RRGGBBAA (upper-case hexadecimal digits))"},
      {R"({"name": "x", "pts": [[1,2,3]], "kind": "a", "on": true, "tint": [1, 0, 0, 1]})",
       R"(f.json: field "tint" must be a text)"},
  };
  for (const Case& c : cases) {
    std::string name;
    std::vector<Vec3> pts;
    // Starts as A while the accepted row says "b", so finding B afterwards proves that the choice
    // was stored.
    Kind kind = Kind::A;
    bool on = false;
    Color tint;
    std::string err = ReadText(c.text, [&](DataObject& o) {
      // The limit counts bytes, not characters, and 10 itself is allowed; the refused row has a
      // name of 11.
      o.String("name", name, {.maxBytes = 10});
      // Two checks in a row: the list must hold 1 to 2 entries, then each entry must be exactly
      // three numbers within -1000..1000. In pts[1][1] the first index is the entry and the second
      // the component, here the 2e10.
      o.List("pts", 1, 2).Vector3s(pts, -1000, 1000);
      o.Choice("kind", kind, {{"a", Kind::A}, {"b", Kind::B}});
      o.Bool("on", on);
      o.ColorText("tint", tint, Alpha::Allowed);
    });
    EXPECT_EQ(err, c.error) << c.text;
    // Only the accepted row has values to compare; its tint ends in 80, which is 128 of 255 as
    // alpha.
    if (!*c.error) {
      EXPECT_EQ(name, "x");
      EXPECT_EQ(pts, std::vector<Vec3>{Vec3(1, 2, 3)});
      EXPECT_EQ(kind, Kind::B);
      EXPECT_TRUE(on);
      EXPECT_FLOAT_EQ(tint.a, 128 / 255.0f);
    }
  }
}

TEST(DataReader, KeepsEveryFaultAndReportsTheFirst) {
  DataReader r("f.json");
  ASSERT_TRUE(r.Parse(R"({"a": "x", "b": {"c": 1}, "d": 1})"));
  {
    // root is declared first and so destroyed last. Its complaint about the unread "d" therefore
    // comes after every fault found by the reads, which fixes the order checked below.
    DataObject root = r.Root();
    float v = 0;
    root.Number("a", v, 0, 1);
    DataObject missing = root.Object("nothing"); // absent: its reads record nothing more
    missing.Number("deep", v, 0, 1);
    DataObject b = root.Object("b");
    b.Number("c", v, 5, 6);
  }
  // One fault each for the wrong type, the missing object, the range and the unknown field. A
  // fifth would mean that reading "deep" from the missing object had been reported too.
  ASSERT_EQ(r.faults().size(), 4u);
  EXPECT_EQ(r.error(), "f.json: field \"a\" must be a number");
  EXPECT_EQ(r.faults()[1], "f.json: field \"nothing\" is missing");
  EXPECT_EQ(r.faults()[2], "f.json: field \"b.c\" must be from 5 to 6");
  EXPECT_EQ(r.faults()[3], "f.json: field \"d\" is unknown");
}

TEST(DataReader, HostileFieldNamesKeepMessagesShortAndFew) {
  // Builds 100001 unknown fields, the first with a name of 100000 letters, to press on both the
  // length of a message and the number of them.
  std::string text = "{\"" + std::string(100000, 'a') + "\": 1";
  for (int i = 0; i < 100000; ++i) text += ", \"f" + std::to_string(i) + "\": 0";
  text += "}";
  DataReader r("f.json");
  ASSERT_TRUE(r.Parse(text));
  { DataObject root = r.Root(); }
  EXPECT_EQ(r.faults().size(), 8u) << "the first unknown fields of an object, not every one";
  // A name is cut to 200 bytes plus "...", and the fixed words around it add 27 here, so the
  // longest message is 230 bytes.
  for (const std::string& f : r.faults()) EXPECT_LT(f.size(), 260u);
  // The long name comes before "f0" both in the text and in sorted order, so these two checks hold
  // whichever order the fields are walked in.
  EXPECT_EQ(r.faults()[0], "f.json: field \"" + std::string(200, 'a') + "...\" is unknown");
  EXPECT_EQ(r.faults()[1], "f.json: field \"f0\" is unknown");
}

TEST(DataReader, KeysTakeEveryFieldOfAMap) {
  DataReader r("f.json");
  ASSERT_TRUE(r.Parse(R"({"ids": {"a": "x", "b": "y"}, "n": 1})"));
  {
    DataObject root = r.Root();
    DataObject ids = root.Object("ids");
    // Keys() counts as asking for every field of the object. "b" is never read by name below, yet
    // it must not be reported as unknown.
    std::vector<std::string> keys = ids.Keys();
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b"}));
    std::string v;
    EXPECT_TRUE(ids.String("a", v));
    EXPECT_EQ(v, "x");
  }
  // The only fault is the root's unread "n": taking all keys of "ids" covers that object and not
  // its parent.
  ASSERT_EQ(r.faults().size(), 1u);
  EXPECT_EQ(r.error(), "f.json: field \"n\" is unknown");
}

TEST(DataReader, FilesThatAreNotOneJsonObject) {
  TempDir dir;
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"{ \"name\": ", "is not valid JSON"},
      {"", "is not valid JSON"},
      {"[1, 2]", "must hold one JSON object"},
      {"{\"s\": \"\xC3\x28\"}", "is not valid JSON"}, // not UTF-8
  };
  for (const Case& c : cases) {
    const std::string path = dir.File("case.json");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before Load opens it. trunc lets each row replace the one before, and binary keeps the bytes
    // as given.
    std::ofstream(path, std::ios::trunc | std::ios::binary) << c.text;
    DataReader r(path);
    EXPECT_FALSE(r.Load());
    EXPECT_EQ(r.error(), path + ": " + c.error);
  }
  {
    DataReader r("f.json");
    // Unlike 1e39 or 1e308, which parse and are then refused by a field's range, this number fails
    // the parse itself, so no field is named.
    EXPECT_FALSE(r.Parse("{\"v\": 1e400}")) << "beyond a double";
    EXPECT_EQ(r.error(), "f.json: is not valid JSON");
  }
  DataReader missing(dir.File("absent.json"));
  EXPECT_FALSE(missing.Load());
  EXPECT_EQ(missing.error(), dir.File("absent.json") + ": cannot be read");

  const std::string big = dir.File("big.json");
  // Writes 2009 bytes: 7 before the run of x, 2000 of x and 2 after. That is valid JSON, so only
  // the size limit can refuse it.
  std::ofstream(big, std::ios::binary) << "{\"a\": \"" << std::string(2000, 'x') << "\"}";
  DataReader r(big);
  EXPECT_FALSE(r.Load(1000));
  EXPECT_EQ(r.error(), big + ": is larger than 1000 bytes");
}

// The parser keeps the last of two equal keys in silence: an event file with two "bronze"
// coin fields paid the second with no word.
TEST(DataReader, AKeyGivenTwiceIsRefusedWithItsPath) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {R"({"a": 1, "a": 2})", "f.json: field \"a\" is given twice in one object"},
      {R"({"events": [{"coins": {"bronze": 100, "silver": 1}}, {"coins": {"bronze": 100, "bronze": 900}}]})",
       "f.json: field \"events[1].coins.bronze\" is given twice in one object"},
      {R"({"m": [[1, 2], [3, {"k": 1, "j": 2, "k": 3}]]})", "f.json: field \"m[1][1].k\" is given twice in one object"},
      {R"({"a": {"x": 1}, "a": {"x": 1}})", "f.json: field \"a\" is given twice in one object"},
      // A syntax fault is what must be mended first, wherever it is.
      {R"({"a": 1, "a": 2, )", "f.json: is not valid JSON"},
  };
  for (const Case& c : cases) {
    DataReader r("f.json");
    // Parse itself refuses the repeat, before any field is read, so the path must come from where
    // the parser stands: m[1][1].k is the object that is the second item of the second row.
    EXPECT_FALSE(r.Parse(c.text)) << c.text;
    EXPECT_EQ(r.error(), c.error) << c.text;
  }
  // The same key in different objects, or equal values, are fine.
  DataReader r("f.json");
  // Names are compared within one object only; the same "k" in siblings or in list entries is no
  // repeat.
  EXPECT_TRUE(r.Parse(R"({"a": {"k": 1}, "b": {"k": 1}, "l": [{"k": 1}, {"k": 1}]})"));
}

// A file of tiny values makes a tree many times its size (a 24 MB replay of zeros took
// 450 MB); the reader stops building at the limit its caller sets.
TEST(DataReader, TheTreeIsHeldToTheValuesItsCallerAllows) {
  std::string rows;
  // A comma goes before every row but the first.
  for (int i = 0; i < 1000; ++i) rows += std::string(i ? "," : "") + "[0,0,0]";
  const std::string text = "{\"rows\": [" + rows + "]}";
  // Every node counts, containers too: 3000 zeros, 1000 rows, the list holding them and the root
  // object make 4002. A limit of 4002 is therefore just enough and 4001 is one short.
  struct Case {
    size_t limit;
    bool ok;
  } cases[] = {{DataReader::kNoValueLimit, true}, {4002, true}, {4001, false}, {10, false}};
  for (const Case& c : cases) {
    DataReader r("f.json");
    EXPECT_EQ(r.Parse(text, c.limit), c.ok) << c.limit;
    if (!c.ok) {
      EXPECT_EQ(r.error(), "f.json: holds more than " + std::to_string(c.limit) + " values");
    }
  }
}

// Same kind, same value, same bits, all the way down: the number kinds matter (a stored
// integer and a double compare equal in the library's own ==).
bool SameTree(const nlohmann::json& a, const nlohmann::json& b) {
  // Comparing kinds first is what separates 1 from 1.0, and it lets the cases below assume that
  // both sides are of the same kind.
  if (a.type() != b.type()) return false;
  switch (a.type()) {
  case nlohmann::json::value_t::object: {
    if (a.size() != b.size()) return false;
    // Only a's end is tested; the equal sizes checked above keep ib from running past its own.
    // Both objects iterate in sorted key order, so equal objects line up pair by pair.
    for (auto ia = a.begin(), ib = b.begin(); ia != a.end(); ++ia, ++ib)
      if (ia.key() != ib.key() || !SameTree(ia.value(), ib.value())) return false;
    return true;
  }
  case nlohmann::json::value_t::array:
    // Must come before the loop: indexing a const array past its end is undefined in the library.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!SameTree(a[i], b[i])) return false;
    return true;
  case nlohmann::json::value_t::number_float: {
    const double x = a.get<double>(), y = b.get<double>();
    // Compares bits because == would take 0.0 and -0.0 as equal, and a lost sign is a difference
    // this test must catch.
    return std::memcmp(&x, &y, sizeof x) == 0;
  }
  default: return a == b;
  }
}

// The game's parser takes every text the general JSON parser takes, into the same tree, and
// refuses every text it refuses: each shipped file, and texts at the edges of the grammar.
TEST(ParseJsonText, BuildsTheTreeTheGeneralParserBuildsAndRefusesWhatItRefuses) {
  // Accepted texts come first, then those to be refused, but the list does not mark which is
  // which: the general parser decides for each. The text with a NUL inside is built with its
  // length, 7, since a plain C string would end at the NUL.
  std::vector<std::string> texts = {
      R"({})", R"([])", R"( { "a" : [ 1 , 2 ] , "b" : { } } )", "\t\r\n{\"a\":\n[]}\n",
      R"({"t": true, "f": false, "n": null, "s": "", "l": [[], [{}], [[[]]]]})",
      // numbers: kinds, bounds of 64 bits, exponents, zeros
      R"([0, -0, 1, -1, 0.5, -0.0, 1e2, 1E+2, 1e-2, 2.5E-3, 123456789012, 1.7976931348623157e308])",
      R"([18446744073709551615, 18446744073709551616, -9223372036854775808, -9223372036854775809])",
      R"([4.9e-324, 1e-400, 0.1, 0.30000000000000004, 3.4028235e38, 1e39, 123.456e-7])",
      // strings: escapes, UTF-8 of every length, a \u escape and a surrogate pair
      R"(["a\"b\\c\/d\be\ff\ng\rh\ti", "MENÜ", "菜单", "메뉴", "😀", "\u00e9\u4e2d", "\ud83d\ude00"])",
      "\xEF\xBB\xBF{\"bom\": 1}",
      std::string(100, '[') + std::string(100, ']'), // deeper than the direct pass goes
      // refused
      "", " ", "{", "}", "[1,]", R"({"a":1,})", R"({"a" 1})", R"({a: 1})", "01", "-", "-01", "1.", ".5", "1e", "1e+",
      "+1", "[1 2]", "{} x", "{}{}", "tru", "nul", "[True]", "\"abc", R"("\x")", R"("\u12")", "\"a\tb\"",
      "\"\x01\"", "\"\xC3\x28\"", "\"\xE0\x80\x80\"", "\"\xED\xA0\x80\"", "\"\xF4\x90\x80\x80\"", "\"\xC0\xAF\"",
      "\"\xFF\"", "\"\xE4\xB8\"", "[1e400]", "[-1e400]", std::string("[1,\0 2]", 7), std::string(100, '['),
      R"("\ud83d")", R"({"a": 1, "a": 2})",
  };
  const std::filesystem::path data(CS_DATA_DIR);
  // Counts the files found, so that a wrong or nearly empty data directory fails the test below
  // instead of passing with nothing compared.
  size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(data))
    if (entry.path().extension() == ".json") {
      std::string text;
      ASSERT_TRUE(ReadTextFile(entry.path().string(), text)) << entry.path();
      texts.push_back(text);
      ++files;
    }
  EXPECT_GT(files, 30u);

  for (const std::string& text : texts) {
    nlohmann::json tree;
    std::string path, why;
    const bool ok = ParseJsonText(text, tree, path, why);
    // With exceptions off, a bad text yields a discarded value instead of throwing, so refusal can
    // be compared as a plain bool.
    nlohmann::json expected = nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
    // The general parser keeps the last of two equal keys; the game refuses them.
    const bool twice = text == R"({"a": 1, "a": 2})";
    EXPECT_EQ(ok, !expected.is_discarded() && !twice) << text;
    if (ok) {
      EXPECT_TRUE(SameTree(tree, expected)) << text << "\n" << tree.dump() << "\n" << expected.dump();
    } else {
      // Every refusal other than the repeated key must give the same reason, whatever the syntax
      // fault was.
      EXPECT_EQ(why, twice ? "is given twice in one object" : "is not valid JSON") << text;
    }
  }
}

TEST(ColorText, ParsesUpperCaseHexOnly) {
  struct Case {
    const char* text;
    bool ok;
    Color c;
  } cases[] = {
      {"FF7F00", true, {1.0f, 127 / 255.0f, 0, 1}},
      {"000000", true, {0, 0, 0, 1}},
      {"FFFFFF", true, {1, 1, 1, 1}},
      {"ff7f00", false, {}},
      {"FF7F0", false, {}},
      {"FF7F000", false, {}},
      {"GG0000", false, {}},
      {"", false, {}},
  };
  for (const Case& k : cases) {
    Color c;
    // Called without the alpha argument, so exactly six digits are needed: five, seven and none
    // are refused, as are lower-case digits and G.
    EXPECT_EQ(ParseColorText(k.text, c), k.ok) << k.text;
    if (k.ok) {
      EXPECT_FLOAT_EQ(c.r, k.c.r) << k.text;
      EXPECT_FLOAT_EQ(c.g, k.c.g) << k.text;
      EXPECT_FLOAT_EQ(c.b, k.c.b) << k.text;
      // A colour text without alpha digits gives a fully opaque colour.
      EXPECT_FLOAT_EQ(c.a, 1) << k.text;
    }
  }
}

TEST(ColorText, AlphaOnlyWhereAllowedAndRoundTrips) {
  Color c;
  EXPECT_FALSE(ParseColorText("FF7F0080", c)) << "a paint has no alpha";
  // ASSERT rather than EXPECT, as the next check reads the colour that this call fills in.
  ASSERT_TRUE(ParseColorText("FF7F0080", c, Alpha::Allowed));
  EXPECT_FLOAT_EQ(c.a, 128 / 255.0f);
  // Allowing alpha adds eight digits as a second valid length; seven is still refused.
  EXPECT_FALSE(ParseColorText("FF7F008", c, Alpha::Allowed));
  // The alpha of 0.5 is dropped: the text written has six digits.
  EXPECT_EQ(ColorTextOf(Color{1.0f, 127 / 255.0f, 0, 0.5f}), "FF7F00");
  // Channels are held to 0..1 first, so 2.0 gives FF and -1.0 gives 00. Then they are rounded: 0.5
  // * 255 = 127.5 becomes 128, or 80, where cutting off the fraction would give 7F.
  EXPECT_EQ(ColorTextOf(Color{2.0f, -1.0f, 0.5f, 1}), "FF0080");
}

} // namespace
} // namespace cs
