// The UI's pools and its unique indexed list: reuse and counts, refused
// second gives, cleared shared lists, constant-time removal by moving the
// last element, and the index map kept equal to the list through every
// operation, refused ones included.
#include "Platform/ambrel/ClassLibrary.h"
#include "managed/ui/PooledCollections.h"
#include "tests/managed/engine-api/EngineApiTestSupport.h"
#include "tests/managed/ui/UITestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace pooltest
{
// Smallest managed class the pools and lists can hold. The value is a letter code or a plain
// number, which lets a test tell one token from another.
struct Token : ambrel::Object
{
    int32_t value;
    // A plain C++ static, not registered as a managed field. It keeps growing for the whole run,
    // so a test that reads it has to zero it first.
    static int32_t s_Constructed;
    void Ctor() { ++s_Constructed; }
};
int32_t Token::s_Constructed = 0;
} // namespace pooltest

AMBREL_MANAGED_NAME(pooltest::Token, "Tests", "Token")

AMBREL_REGISTER(UIPoolTestClasses)
{
    using namespace ambrel;
    // Registering Ctor as ".ctor" is what lets a pool run it when it makes an element; the
    // constructor count in the first pool test depends on this entry.
    DefineClass<pooltest::Token>(uitest::kTestAssembly, "Tests", "Token")
        .Field("value", &pooltest::Token::value)
        .Method<&pooltest::Token::Ctor>(".ctor");
}

namespace
{
using namespace VeltoEngine::UI;
using ambrel::Object;
using pooltest::Token;

ambrel::Class* TokenClass()
{
    return ambrel::ClassOf<Token>();
}

Token* NewToken(int32_t value)
{
    auto* t = static_cast<Token*>(ambrel::NewObject(TokenClass()));
    t->value = value;
    return t;
}

// Runs the function and gives the class name of the managed exception it raised, so a table can
// hold the expected name as text. Exceptions of other C++ types are not caught here and fail the
// test.
std::string ExceptionOf(const std::function<void()>& fn)
{
    try
    {
        fn();
    }
    catch (const ambrel::ManagedException& e)
    {
        return e.GetObject()->klass->name;
    }
    return "";
}

// "a b c" by the tokens' values, after checking that every element maps to
// its position and the map holds nothing else.
std::string Checked(UniqueIndexedList* list)
{
    std::string text;
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        Object* e = list->get_Item(i);
        // get_Item goes by position and IndexOf by element, so comparing the two shows a map entry
        // left at an old position after a move.
        EXPECT_EQ(list->IndexOf(e), i) << "element " << i;
        EXPECT_TRUE(list->Contains(e));
        // The value is narrowed to one character, so this helper suits lists of letter tokens; the
        // random run below uses the numbers 0 to 299 and makes its own checks.
        text += (text.empty() ? "" : " ") + std::string(1, static_cast<char>(static_cast<Token*>(e)->value));
    }
    // The loop has shown that each element has its own entry. With equal counts there is no room
    // for a stale entry of an element that has left.
    EXPECT_EQ(list->m_Index->m_Count, list->get_Count()) << "the map holds exactly the list";
    return text;
}

class PooledCollections : public ::testing::Test
{
protected:
    void SetUp() override { apitest::StartEngineApi(); }
};

// The pool takes its actions as function pointers, so the counts live in globals instead of
// captured locals.
int gTakes = 0;
int gGives = 0;
void CountTake(Object*)
{
    ++gTakes;
}
void CountGive(Object*)
{
    ++gGives;
}

TEST_F(PooledCollections, ReusePoolCreatesOnlyWhenEmptyAndRunsItsActions)
{
    // These counters outlive a single test, so they start from zero here and not from whatever an
    // earlier test left.
    gTakes = gGives = 0;
    Token::s_Constructed = 0;
    ReusePool* pool = ReusePool::New(TokenClass(), &CountTake, &CountGive);
    struct Counts
    {
        int created, inUse, idle;
    };
    // Reads the pool afresh at each call, so every step below compares the state after the
    // operation just made.
    auto counts = [&] { return Counts{pool->get_totalCreated(), pool->get_inUseCount(), pool->get_idleCount()}; };
    auto expect = [&](Counts c, const char* step)
    {
        EXPECT_EQ(counts().created, c.created) << step;
        EXPECT_EQ(counts().inUse, c.inUse) << step;
        EXPECT_EQ(counts().idle, c.idle) << step;
    };

    Object* first = pool->Take();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->klass, TokenClass());
    EXPECT_EQ(Token::s_Constructed, 1) << "made with its default constructor";
    expect({1, 1, 0}, "take from empty");
    pool->Give(first);
    expect({1, 0, 1}, "give back");
    EXPECT_EQ(pool->Take(), first) << "the idle element comes back";
    expect({1, 1, 0}, "take again");
    Object* second = pool->Take();
    EXPECT_NE(second, first);
    expect({2, 2, 0}, "take a second");
    // The order of these two gives matters: first goes in, then second on top of it, so the next
    // take must return second.
    pool->Give(first);
    pool->Give(second);
    EXPECT_EQ(pool->Take(), second) << "last in, first out";
    // The takes are first, first again, second, and second again. A reused element runs the take
    // action just as a newly made one does.
    EXPECT_EQ(gTakes, 4);
    EXPECT_EQ(gGives, 3);
}

TEST_F(PooledCollections, AnElementGivenTwiceIsRefusedAndNeverHandedOutTwice)
{
    // Sequences of gives of elements a and b, all taken out first.
    struct Case
    {
        const char* gives;
        int idleAfter;
        size_t refusals;
    } cases[] = {
        {"aa", 1, 1},
        {"aba", 2, 1},
        {"abab", 2, 2},
        {"ab", 2, 0},
    };
    // Each row gets a new pool with two elements out, so its counts start at 2 in use and 0 idle.
    // For "aba" the first two gives are accepted and the third is refused, leaving 2 idle, 0 in
    // use and one log line.
    for (const Case& c : cases)
    {
        ReusePool* pool = ReusePool::New(TokenClass(), nullptr, nullptr);
        Object* a = pool->Take();
        Object* b = pool->Take();
        // A refusal is logged and not raised, so the recorder is how the test sees it. It is made
        // anew for each row and counts that row alone.
        uitest::LogRecorder log;
        for (const char* g = c.gives; *g; ++g)
            pool->Give(*g == 'a' ? a : b);
        EXPECT_EQ(log.Count("already in the pool"), c.refusals) << c.gives;
        EXPECT_EQ(pool->get_idleCount(), c.idleAfter) << c.gives;
        // A refused give must not lower the in-use count: after "aa" one element is idle and b is
        // still out, so the count is 1, not 0.
        EXPECT_EQ(pool->get_inUseCount(), 2 - c.idleAfter) << c.gives;
        // Every take hands out a different element.
        Object* taken[3] = {pool->Take(), pool->Take(), pool->Take()};
        // Three takes are more than the one or two idle elements, so the pool has to make at least
        // one. Had "aa" stored a twice, the first two takes would return the same object.
        EXPECT_NE(taken[0], taken[1]) << c.gives;
        EXPECT_NE(taken[1], taken[2]) << c.gives;
        EXPECT_NE(taken[0], taken[2]) << c.gives;
    }
}

TEST_F(PooledCollections, SharedListsComeBackEmptyFromOnePoolPerElementClass)
{
    ambrel::Class* stringClass = ambrel::FindClass(ambrel::GetCorlib(), "System", "String");
    ambrel::List* list = SharedListPool::Take(TokenClass());
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->klass->genericArguments.at(0), TokenClass()) << "a List`1 of the element class";
    EXPECT_EQ(list->size, 0);
    ambrel::ListAdd(list, NewToken('x'));
    ambrel::ListAdd(list, NewToken('y'));
    SharedListPool::Give(list);
    // Read after the give and before the next take, so it is the give that clears the list.
    // Whoever gives a list back must not expect its contents to survive.
    EXPECT_EQ(list->size, 0) << "cleared as it is given back";

    ambrel::List* again = SharedListPool::Take(TokenClass());
    EXPECT_EQ(again, list) << "the same list, reused";
    EXPECT_EQ(again->size, 0);
    ambrel::List* strings = SharedListPool::Take(stringClass);
    EXPECT_NE(strings, list);
    EXPECT_EQ(strings->klass->genericArguments.at(0), stringClass);
    EXPECT_EQ(SharedListPool::PoolFor(TokenClass()), SharedListPool::PoolFor(TokenClass()));
    EXPECT_NE(SharedListPool::PoolFor(TokenClass()), SharedListPool::PoolFor(stringClass));
    SharedListPool::Give(again);
    SharedListPool::Give(strings);
    SharedListPool::Give(again);
    // One token list was made and given twice, so a second idle entry would mean that the repeat
    // was accepted. The string list went to its own pool and does not count here.
    EXPECT_EQ(SharedListPool::PoolFor(TokenClass())->get_idleCount(), 1) << "a second give is refused";
}

// Builds a list of tokens named by the letters.
UniqueIndexedList* ListOf(const char* letters, ambrel::ArrayOf<Object*>** tokensOut)
{
    // All 26 tokens are made whatever the letters are, so a test can also name one that is not in
    // the list. Each call makes a new set, and tokens of different calls are different objects.
    UniqueIndexedList* list = UniqueIndexedList::New(TokenClass());
    auto* tokens = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(TokenClass(), 26));
    for (int i = 0; i < 26; ++i)
        (*tokens)[i] = NewToken('a' + i);
    // The letters must lie between 'a' and 'z', since the slot is the letter less 'a': 'c' takes
    // slot 2.
    for (const char* l = letters; *l; ++l)
        list->Add((*tokens)[*l - 'a']);
    *tokensOut = tokens;
    return list;
}

// A positive result puts b first: for 'a' (97) against 'e' (101) it is 4, so e comes before a.
// Letter codes are small enough that the subtraction cannot overflow.
int32_t ByValueDescending(Object* a, Object* b)
{
    return static_cast<Token*>(b)->value - static_cast<Token*>(a)->value;
}

// The second argument is a switch: any non-null pointer matches every element, null matches a, e
// and i alone.
bool IsVowelOrAll(Object* e, void* all)
{
    const int32_t v = static_cast<Token*>(e)->value;
    return all != nullptr || v == 'a' || v == 'e' || v == 'i';
}

TEST_F(PooledCollections, UniqueListOperationsKeepTheMapEqualToTheList)
{
    ambrel::ArrayOf<Object*>* t = nullptr;
    // Captures t by reference and reads it when called. The operations below are built while t is
    // still null; ListOf fills it before each one runs, so they use the tokens of their own row's
    // list.
    auto at = [&](char c) { return (*t)[static_cast<size_t>(c - 'a')]; };
    // A removal moves the last element into the gap, so order is not kept: "abc" without a is "c
    // b". RemoveAll must test the same position again after a move. In "abcdefghi", a goes and i
    // lands at 0, i goes and h lands there, then e goes and g takes position 4, which gives "h b c
    // d g f".
    struct Case
    {
        const char* start;
        std::function<void(UniqueIndexedList*)> op;
        const char* after;
    } cases[] = {
        {"abc", [&](UniqueIndexedList* l) { l->Add(at('b')); }, "a b c"},
        {"abc", [&](UniqueIndexedList* l) { EXPECT_TRUE(l->Remove(at('a'))); }, "c b"},
        {"abc", [&](UniqueIndexedList* l) { EXPECT_TRUE(l->Remove(at('c'))); }, "a b"},
        {"abc", [&](UniqueIndexedList* l) { EXPECT_FALSE(l->Remove(at('d'))); }, "a b c"},
        {"abcd", [&](UniqueIndexedList* l) { l->RemoveAt(1); }, "a d c"},
        {"abcde", [&](UniqueIndexedList* l) { l->RemoveAll(&IsVowelOrAll, l); }, ""},
        {"abcdefghi", [&](UniqueIndexedList* l) { l->RemoveAll(&IsVowelOrAll, nullptr); }, "h b c d g f"},
        {"cadbe", [&](UniqueIndexedList* l) { l->Sort(&ByValueDescending); }, "e d c b a"},
        {"ab", [&](UniqueIndexedList* l) { l->set_Item(1, at('d')); }, "a d"},
        {"ab", [&](UniqueIndexedList* l) { l->set_Item(1, at('b')); }, "a b"},
        {"abc", [&](UniqueIndexedList* l) { l->Clear(); }, ""},
    };
    for (const Case& c : cases)
    {
        UniqueIndexedList* list = ListOf(c.start, &t);
        c.op(list);
        EXPECT_EQ(Checked(list), c.after) << c.start;
    }
    // Replaced elements leave the map.
    UniqueIndexedList* list = ListOf("ab", &t);
    list->set_Item(1, at('d'));
    EXPECT_FALSE(list->Contains(at('b')));
    EXPECT_EQ(list->IndexOf(at('b')), -1);
    // Four slots for two elements copied from slot 1: slot 0 must stay null, which shows that the
    // start index is respected.
    auto* copy = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(TokenClass(), 4));
    list->CopyTo(copy, 1);
    EXPECT_EQ((*copy)[0], nullptr);
    EXPECT_EQ((*copy)[1], at('a'));
    EXPECT_EQ((*copy)[2], at('d'));
    EXPECT_FALSE(list->get_IsReadOnly());
}

TEST_F(PooledCollections, ADuplicateStoredThroughTheIndexerIsRefusedBeforeAnythingChanges)
{
    ambrel::ArrayOf<Object*>* t = nullptr;
    // The duplicate is b at position 1, so the two indices try a store before it and one after it.
    for (int32_t index : {0, 2})
    {
        UniqueIndexedList* list = ListOf("abc", &t);
        // An unchanged version shows that the inner list was not written at all, where equal
        // contents could also come from a write that was undone.
        const int32_t version = list->m_List->version;
        EXPECT_EQ(ExceptionOf([&] { list->set_Item(index, (*t)[1]); }), "ArgumentException") << index;
        EXPECT_EQ(Checked(list), "a b c") << "the element at " << index << " stays";
        EXPECT_EQ(list->m_List->version, version);
    }
}

TEST_F(PooledCollections, UnsupportedAndOutOfRangeOperationsRaise)
{
    ambrel::ArrayOf<Object*>* t = nullptr;
    UniqueIndexedList* list = ListOf("ab", &t);
    // This second call overwrites t, so (*t)[5] below comes from the set made for the empty list
    // and is in neither list. The "set 2" row can therefore fail on its index and not on a
    // duplicate.
    UniqueIndexedList* empty = ListOf("", &t);
    // In the "copy short" row two elements starting at slot 1 need three slots, and the array has
    // two.
    struct Case
    {
        const char* what;
        std::function<void()> op;
        const char* exception;
    } cases[] = {
        {"insert", [&] { list->Insert(0, (*t)[5]); }, "NotSupportedException"},
        {"enumerate", [&] { list->GetEnumerator(); }, "NotImplementedException"},
        {"get -1", [&] { list->get_Item(-1); }, "ArgumentOutOfRangeException"},
        {"get 2", [&] { list->get_Item(2); }, "ArgumentOutOfRangeException"},
        {"set 2", [&] { list->set_Item(2, (*t)[5]); }, "ArgumentOutOfRangeException"},
        {"remove at 2", [&] { list->RemoveAt(2); }, "ArgumentOutOfRangeException"},
        {"null predicate", [&] { list->RemoveAll(nullptr, nullptr); }, "NullReferenceException"},
        {"null predicate, empty", [&] { empty->RemoveAll(nullptr, nullptr); }, ""},
        {"add null", [&] { list->Add(nullptr); }, "ArgumentNullException"},
        {"copy short",
         [&] { list->CopyTo(static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(TokenClass(), 2)), 1); },
         "ArgumentException"},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(ExceptionOf(c.op), c.exception) << c.what;
        // All rows but one work on the same list, so it is checked after each of them: a refused
        // operation that left a trace would also spoil the rows that follow.
        EXPECT_EQ(Checked(list), "a b") << c.what;
    }
}

TEST_F(PooledCollections, TheIndexMapAgreesWithTheListOverLongRandomRuns)
{
    // Many elements through growth and backward-shift removals.
    std::mt19937 random(7);
    const int kTokens = 300;
    auto* tokens = static_cast<ambrel::ArrayOf<Object*>*>(ambrel::NewArray(TokenClass(), kTokens));
    for (int i = 0; i < kTokens; ++i)
        (*tokens)[static_cast<size_t>(i)] = NewToken(i);
    UniqueIndexedList* list = UniqueIndexedList::New(TokenClass());
    // The plain model of what the list should hold, indexed by token value; the list is compared
    // with it at the end.
    std::vector<bool> in(kTokens, false);
    for (int step = 0; step < 20000; ++step)
    {
        const int i = static_cast<int>(random() % kTokens);
        Object* e = (*tokens)[static_cast<size_t>(i)];
        // A token outside the list is always added. One inside is added again about one time in
        // three, which must change nothing, and is otherwise removed. The draw stands first so
        // that each step uses exactly two random numbers.
        if (random() % 3 == 0 || !in[static_cast<size_t>(i)])
        {
            list->Add(e);
            in[static_cast<size_t>(i)] = true;
        }
        else
        {
            ASSERT_TRUE(list->Remove(e)) << step;
            in[static_cast<size_t>(i)] = false;
        }
        // Collects at step 0 and every 1000 steps after it, so later operations run on a list and
        // map that have been through collections.
        if (step % 1000 == 0)
            ambrel::CollectGarbage();
    }
    int held = 0;
    for (int i = 0; i < kTokens; ++i)
    {
        Object* e = (*tokens)[static_cast<size_t>(i)];
        ASSERT_EQ(list->Contains(e), in[static_cast<size_t>(i)]) << i;
        if (in[static_cast<size_t>(i)])
        {
            ++held;
            ASSERT_EQ(list->get_Item(list->IndexOf(e)), e) << i;
        }
    }
    // Membership alone would miss an element stored twice or a leftover map entry; both counts
    // must equal the model's.
    EXPECT_EQ(list->get_Count(), held);
    EXPECT_EQ(list->m_Index->m_Count, held);
}
} // namespace
