// The class library's strings from UTF-8, dictionaries and the generic
// instances and array classes behind lists and dictionaries.
#include "Platform/ambrel/ClassLibrary.h"
#include "tests/Platform/ambrel/AmbrelTestRuntime.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

using namespace ambrel;

namespace
{
// Runs strings, dictionaries, lists and array classes against a live runtime. SetUp starts that
// runtime only when no earlier test in the process has done so, so the tests share one set of
// corlib classes and whatever instances and array classes earlier tests made. Raised managed
// exceptions are compared by class name through ExceptionOf.
class ClassLibraryCollections : public testing::Test
{
protected:
    void SetUp() override { velto::test::StartManagedRuntimeForTests(); }

    static Class* Corlib(const char* name) { return FindClass(GetCorlib(), "System", name); }
    // The length is passed explicitly, so text with an embedded NUL is compared whole.
    static std::u16string Text(const String* s) { return std::u16string(s->Chars(), size_t(s->length)); }
    // Gives the unqualified class name of the managed exception that fn raises, or "" when it
    // returns normally. Other C++ exceptions pass through to gtest.
    template <typename Fn> static std::string ExceptionOf(Fn&& fn)
    {
        try
        {
            fn();
        }
        catch (const ManagedException& e)
        {
            return e.GetObject()->klass->name;
        }
        return "";
    }
};

TEST_F(ClassLibraryCollections, StringsFromUtf8DecodeEveryFormAndEndInANul)
{
    const struct
    {
        // A std::string carries its own length, which the case with a NUL in the middle needs.
        // Counts differ between the two forms: the 300 q's plus a two-byte character are 302 bytes
        // but 301 UTF-16 units, and the four-byte character becomes a surrogate pair. An
        // undecodable byte turns into one U+FFFD and decoding goes on with the next byte.
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"", u""},
        {"level 3-13", u"level 3-13"},
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
        {"caf\xC3\xA9", u"caf\u00E9"},
        {"\xE2\x82\xAC 5", u"\u20AC 5"},
        {"x\xF0\x9F\x98\x80", u"x\U0001F600"},
        {std::string("ab\xFF") + "c", u"ab\uFFFDc"},
        {"\xC3", u"\uFFFD"},
        {std::string(300, 'q') + "\xC3\xA9", std::u16string(300, u'q') + u"\u00E9"},
    };
    for (const auto& c : cases)
    {
        String* s = NewString(c.bytes.data(), c.bytes.size());
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(Text(s), c.text) << c.bytes;
        // The terminator sits just past the counted characters and is not part of length.
        EXPECT_EQ(s->Chars()[s->length], u'\0') << c.bytes;
        EXPECT_EQ(s->klass, Corlib("String"));
    }
    EXPECT_EQ(NewString(nullptr)->length, 0);
    EXPECT_EQ(Text(NewString("plain")), u"plain");
}

TEST_F(ClassLibraryCollections, DictionariesKeepInsertionOrderAndCompareTextKeysByText)
{
    Dictionary* d = NewDictionary(Corlib("String"), Corlib("Object"));
    std::vector<Object*> values;
    for (int i = 0; i < 9; ++i) // past the first two growths
    {
        values.push_back(NewString(std::to_string(i * 10).c_str()));
        DictionarySet(d, NewString(("k" + std::to_string(i)).c_str()), values.back());
    }
    // Taken after the nine insertions, so the next check measures the replacement alone.
    const int32_t version = d->version;
    Object* replaced = NewString("again");
    DictionarySet(d, NewString("k2"), replaced); // another string of the same text
    EXPECT_EQ(d->version, version + 1);
    ASSERT_EQ(DictionaryCount(d), 9);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(StringToUTF8(static_cast<String*>(DictionaryKeyAt(d, i))), "k" + std::to_string(i));
        // Values are compared as pointers. Entry 2 keeps its place and holds the new object.
        EXPECT_EQ(DictionaryValueAt(d, i), i == 2 ? replaced : values[size_t(i)]);
    }
    Object* found = nullptr;
    EXPECT_TRUE(DictionaryTryGetValue(d, NewString("k8"), &found));
    EXPECT_EQ(found, values[8]);
    EXPECT_FALSE(DictionaryTryGetValue(d, NewString("k9"), &found));
    // The lookup before left values[8] here, so null shows that a miss overwrites the out
    // parameter.
    EXPECT_EQ(found, nullptr);

    // Other keys compare by reference, even two boxes of one value.
    Dictionary* boxed = NewDictionary(Corlib("Object"), Corlib("Object"));
    int32_t one = 1;
    Object* first = Box(Corlib("Int32"), &one);
    DictionarySet(boxed, first, values[0]);
    DictionarySet(boxed, Box(Corlib("Int32"), &one), values[1]);
    EXPECT_EQ(DictionaryCount(boxed), 2);
    EXPECT_TRUE(DictionaryTryGetValue(boxed, first, &found));
    EXPECT_EQ(found, values[0]);

    EXPECT_EQ(ExceptionOf([&] { DictionarySet(d, nullptr, values[0]); }), "ArgumentNullException");
    // Nine entries have indexes 0 to 8, so 9 is the first one out of range.
    EXPECT_EQ(ExceptionOf([&] { DictionaryKeyAt(d, 9); }), "ArgumentOutOfRangeException");
}

TEST_F(ClassLibraryCollections, ListsAndDictionariesAreInstancesOfTheirOwnArguments)
{
    // More argument combinations than any short memory of recent instances
    // holds, visited twice in turn: each collection is of its own arguments.
    std::vector<Class*> classes;
    for (Class* k : GetCorlib()->classes)
        if (!k->valueType && !k->generic && !k->genericParameter && !(k->flags & kTypeInterface) && classes.size() < 5)
            classes.push_back(k);
    ASSERT_EQ(classes.size(), 5u);
    Class* listDefinition = FindClass(GetCorlib(), "System.Collections.Generic", "List`1");
    Class* dictionaryDefinition = FindClass(GetCorlib(), "System.Collections.Generic", "Dictionary`2");
    // Five classes give 25 key and value pairs. The second round asks again for instances the
    // first one made.
    for (int round = 0; round < 2; ++round)
        for (Class* key : classes)
            for (Class* value : classes)
            {
                Dictionary* d = NewDictionary(key, value);
                EXPECT_EQ(d->klass, GetGenericInstance(dictionaryDefinition, {key, value})) << key->name << value->name;
                EXPECT_EQ(d->klass->genericArguments, (std::vector<Class*>{key, value}));
                List* list = NewList(value);
                EXPECT_EQ(list->klass, GetGenericInstance(listDefinition, {value})) << value->name;
                EXPECT_EQ(list->klass->genericArguments, std::vector<Class*>{value});
            }
}

TEST_F(ClassLibraryCollections, AnArrayClassIsMadeOnceWhateverThreadAsksFirst)
{
    // A class no other test makes arrays of.
    Class* element = nullptr;
    // Without a break the last match wins. A null arrayClass means the array class is not built
    // yet, which the race below depends on.
    for (Class* k : GetCorlib()->classes)
        if (!k->generic && !k->genericParameter && k->elementType != kElementVoid && k->arrayClass == nullptr)
            element = k;
    ASSERT_NE(element, nullptr);
    // Sized before the threads start, and each thread writes only its own slot, so no lock is
    // needed.
    std::vector<Class*> seen(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] { seen[i] = GetArrayClass(element, 1); });
    for (std::thread& t : threads)
        t.join();
    for (Class* k : seen)
        EXPECT_EQ(k, seen[0]);
    // The loop above would also pass if every thread had got null.
    ASSERT_NE(seen[0], nullptr);
    EXPECT_EQ(seen[0]->elementClass, element);
    EXPECT_EQ(GetArrayClass(element, 1), seen[0]);
}
} // namespace
