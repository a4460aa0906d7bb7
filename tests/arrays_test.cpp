// The host's Integer arrays, through the entries plug-ins resolve.
#include "host/arrays.h"

#include "test_support.h"

using kxtest::MakeHost;

namespace {

using CreateProc = REALarray (*)(RBInteger, RBInteger);
using SetProc = void (*)(REALarray, RBInteger, RBInteger);

}  // namespace

// Each pass makes its own array and releases it, so the two set entries are checked on equal terms
// and a leak from either one fails the final clean check.
TEST(HostArrays, CreateStoreAndRelease) {
    auto h = MakeHost({});
    auto create = reinterpret_cast<CreateProc>(h->Entry("RuntimeArrayCreateSingleDimBoundedArray"));
    ASSERT_TRUE(create);
    for (const char* entry : {"PluginIntegerArraySetProc", "RuntimeArrayDirectGetSetProc"}) {
        auto set = reinterpret_cast<SetProc>(h->Entry(entry));
        ASSERT_TRUE(set) << entry;
        // The first argument picks the element kind and the second is the upper bound, so 4 gives
        // five elements, indexes 0 through 4.
        REALarray a = create(0, 4);
        ASSERT_TRUE(a);
        EXPECT_EQ(h->RefCount(reinterpret_cast<REALobject>(a)), 1);
        set(a, 1, -7);
        set(a, 4, int64_t{1} << 40);
        auto contents = kxhost::IntegerArray(*h, a);
        ASSERT_TRUE(contents);
        // Untouched elements read as 0, and written marks only indexes 1 and 4, the two that were
        // set.
        EXPECT_EQ(contents->values, (std::vector<int64_t>{0, -7, 0, 0, int64_t{1} << 40}));
        EXPECT_EQ(contents->written, (std::vector<bool>{false, true, false, false, true}));
        h->Release(reinterpret_cast<REALobject>(a));
    }
    // Upper bound -1 is the empty array; below that there is none.
    REALarray empty = create(0, -1);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(kxhost::IntegerArray(*h, empty)->values.empty());
    h->Release(reinterpret_cast<REALobject>(empty));
    // A refused bound gives no array, so there is nothing to release before the clean check.
    EXPECT_FALSE(create(0, -2));
    EXPECT_FALSE(create(0, INT64_MAX));
    EXPECT_HOST_CLEAN(*h);
}

TEST(HostArrays, MisuseIsRecordedNotWritten) {
    auto h = MakeHost({});
    auto create = reinterpret_cast<CreateProc>(h->Entry("RuntimeArrayCreateSingleDimBoundedArray"));
    auto set = reinterpret_cast<SetProc>(h->Entry("PluginIntegerArraySetProc"));
    REALarray a = create(0, 2);
    set(a, 3, 1);
    set(a, -1, 1);
    EXPECT_EQ(kxhost::IntegerArray(*h, a)->written, (std::vector<bool>{false, false, false}));
    EXPECT_FALSE(create(5, 2));  // only Integer arrays are served
    // There are three faults: index 3 past the upper bound 2, index -1, and element kind 5.
    EXPECT_EQ(h->faults().size(), 3u);
    h->Release(reinterpret_cast<REALobject>(a));
    EXPECT_FALSE(kxhost::IntegerArray(*h, a));
}
