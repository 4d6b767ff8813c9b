#include "CoreKit/AnnouncedState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qiv {
namespace {

struct Sample {
    int count = 0;
    std::string name;
    bool operator==(const Sample&) const = default;
};

struct Recorder {
    std::vector<Sample> previous;
    AnnouncedState<Sample> state{[this](const Sample& before) { previous.push_back(before); }};
};

TEST(AnnouncedState, SetAnnouncesOnlyARealChangeWithTheValueBefore) {
    Recorder r;
    EXPECT_FALSE(r.state.set({}));
    EXPECT_TRUE(r.state.set({1, "a"}));
    EXPECT_FALSE(r.state.set({1, "a"}));
    EXPECT_TRUE(r.state.mutate([](Sample& s) { s.name = "b"; }));
    EXPECT_FALSE(r.state.mutate([](Sample& s) { s.name = "b"; }));
    ASSERT_EQ(r.previous.size(), 2u);
    EXPECT_EQ(r.previous[0], Sample{});
    EXPECT_EQ(r.previous[1], (Sample{1, "a"}));
    EXPECT_EQ(r.state.get(), (Sample{1, "b"}));
}

TEST(AnnouncedState, TheAnnouncementSeesTheNewValue) {
    int seen = -1;
    AnnouncedState<Sample>* self = nullptr;
    AnnouncedState<Sample> state{[&] { seen = self->get().count; }};
    self = &state;
    state.set({7, ""});
    EXPECT_EQ(seen, 7);
}

TEST(AnnouncedState, AnEditAnnouncesOnceWhenItEndsAndOnlyIfTheValueDiffers) {
    Recorder r;
    {
        auto edit = r.state.edit();
        edit->count = 1;
        edit->count = 2;
        {
            auto inner = r.state.edit();
            inner->name = "x";
        }
        EXPECT_TRUE(r.previous.empty()) << "a nested edit leaves the announcement to the outermost";
    }
    ASSERT_EQ(r.previous.size(), 1u);
    EXPECT_EQ(r.previous[0], Sample{});
    {
        auto edit = r.state.edit();
        edit->count = 5;
        edit->count = 2;  // back where it began
    }
    EXPECT_EQ(r.previous.size(), 1u);
}

}  // namespace
}  // namespace qiv
