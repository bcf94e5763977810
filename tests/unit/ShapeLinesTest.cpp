/*
 * Feeds text lines to HandleLine and checks what they leave in the frame's DrawList: shape
 * commands with their values, the common list of polygon points and the count of state lines. The
 * tests start from DrawingState, which is already past the feature agreement and holds one loaded
 * image, so a line reaches its parser at once. They cover the fields of each line, the features a
 * line needs, the order among other kinds of commands, the clearing between frames and the limits
 * of one frame.
 */
#include "scripting/ShapeLines.h"
#include "render/DrawOrder.h"
#include "scripting/Protocol.h"

#include "StreamCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Vantorel;

namespace {

// The full feature set is always offered, and a test passes a smaller agreed set to take a single
// feature away.
ProtocolState DrawingState(FeatureSet agreed = kEngineFeatures)
{
    ProtocolState state;
    state.offered = kEngineFeatures;
    state.answered = true;
    state.agreed = agreed;
    state.ready = true;
    auto image = std::make_shared<Image>();
    image->width = 2;
    image->height = 2;
    image->pixels.assign(4, 0xFFFFFFFFu);
    // Id 7 is the only image loaded, so a SPRITE_EX line that is otherwise good is dropped when it
    // names image 8.
    state.images.Insert(7, std::move(image));
    return state;
}

// Counts single coordinates, not points: Points(6) gives 0,1,2,3,4,5, which is three points. The
// values start again after 49 to keep the long texts short.
std::string Points(std::size_t numbers)
{
    std::string text;
    for (std::size_t i = 0; i < numbers; ++i)
        text += (i == 0 ? "" : ",") + std::to_string(i % 50);
    return text;
}

} // namespace

// Each line kind with good and bad fields: kept as one command of its kind
// with its values, or dropped without a word.
TEST(ShapeLines, EachKindKeepsGoodLinesAndDropsBadOnes)
{
    struct Case {
        std::string line;
        bool kept;
        ShapeKind kind = ShapeKind::Line;
        // Compared with the front of the command's values. Where the list is left empty, as for
        // BLEND and CLEAR, only the kind is checked.
        std::vector<float> values = {};
    };
    // One field too few or too many drops a line. Numbers must be finite as float, so 1e39 fails,
    // and switches and image ids must match exactly, so 01 and 07 fail. A bare CLIP| lifts the
    // clip, but a further bar or a blank spoils it. CLIP accepts sizes of 0 and below, while LINE
    // and OUTLINE need a width above 0; the fourth value of CIRCLE and the first of POLYGON may be
    // 0 but not negative. Shapes with colour alpha 0 are dropped. A polygon may have 65536 points,
    // which is 131072 numbers; 131074 is one point too many.
    const Case cases[] = {
        {"TRANSFORM|1|0|0|1|0|0", true, ShapeKind::Transform, {1, 0, 0, 1, 0, 0}},
        {"TRANSFORM|0.5|-2|3e2|1|10.25|-7", true, ShapeKind::Transform, {0.5f, -2, 300, 1, 10.25f, -7}},
        {"TRANSFORM|0|0|0|0|0|0", true, ShapeKind::Transform, {0, 0, 0, 0, 0, 0}},
        {"TRANSFORM|1|0|0|1|0", false},
        {"TRANSFORM|1|0|0|1|0|0|0", false},
        {"TRANSFORM|1|0|0|1|nan|0", false},
        {"TRANSFORM|inf|0|0|1|0|0", false},
        {"TRANSFORM|1e39|0|0|1|0|0", false},
        {"TRANSFORM|x|0|0|1|0|0", false},
        {"CLIP|1|2|3|4", true, ShapeKind::Clip, {1, 2, 3, 4}},
        {"CLIP|1|2|-3|0", true, ShapeKind::Clip, {1, 2, -3, 0}},
        {"CLIP|", true, ShapeKind::NoClip},
        {"CLIP||", false},
        {"CLIP| ", false},
        {"CLIP|1|2|3", false},
        {"CLIP|1|2|3|nan", false},
        {"BLEND|alpha", true, ShapeKind::Blend},
        {"BLEND|replace", true, ShapeKind::Blend},
        {"BLEND|Add", false},
        {"BLEND|add ", false},
        {"BLEND|", false},
        {"BLEND|screen", false},
        {"ANTIALIAS|0", true, ShapeKind::Antialias},
        {"ANTIALIAS|1", true, ShapeKind::Antialias},
        {"ANTIALIAS|01", false},
        {"ANTIALIAS| 1", false},
        {"ANTIALIAS|2", false},
        {"ANTIALIAS|1|", false},
        {"CLEAR|1|2|3|255", true, ShapeKind::Clear},
        {"CLEAR|1|2|3|0", false},
        {"CLEAR|1|2|3", false},
        {"CLEAR|1|2|3|x", false},
        {"LINE|0|0|10|5|2|255|0|0|255", true, ShapeKind::Line, {0, 0, 10, 5, 2}},
        {"LINE|0|0|0|0|2|255|0|0|255", false},
        {"LINE|0|0|10|5|0|255|0|0|255", false},
        {"LINE|0|0|10|5|-1|255|0|0|255", false},
        {"LINE|0|0|10|5|2|255|0|0|0", false},
        {"LINE|0|0|10|inf|2|255|0|0|255", false},
        {"LINE|0|0|10|5|2|255|0|0", false},
        {"OUTLINE|1|2|30|40|3|0|0|0|255", true, ShapeKind::Outline, {1, 2, 30, 40, 3}},
        {"OUTLINE|1|2|0|40|3|0|0|0|255", false},
        {"OUTLINE|1|2|30|40|0|0|0|0|255", false},
        {"CIRCLE|5|6|7|0|1|2|3|255", true, ShapeKind::Circle, {5, 6, 7, 0}},
        {"CIRCLE|5|6|7|9|1|2|3|255", true, ShapeKind::Circle, {5, 6, 7, 9}},
        {"CIRCLE|5|6|0|0|1|2|3|255", false},
        {"CIRCLE|5|6|7|-1|1|2|3|255", false},
        {"CIRCLE|5|6|7|1|2|3|255", false},
        {"POLYGON|0|1|2|3|255|0,0,10,0,0,10", true, ShapeKind::Polygon, {0}},
        {"POLYGON|2.5|1|2|3|255|0,0,10,0,0,10,5,5", true, ShapeKind::Polygon, {2.5f}},
        {"POLYGON|0|1|2|3|255|0,0,10,0,0", false},
        {"POLYGON|0|1|2|3|255|0,0,10,0", false},
        {"POLYGON|0|1|2|3|255|0,0,10,0,0,10,", false},
        {"POLYGON|0|1|2|3|255|0,0,,0,0,10", false},
        {"POLYGON|0|1|2|3|255|0,0,x,0,0,10", false},
        {"POLYGON|0|1|2|3|255|0,0,nan,0,0,10", false},
        {"POLYGON|-1|1|2|3|255|0,0,10,0,0,10", false},
        {"POLYGON|0|1|2|3|0|0,0,10,0,0,10", false},
        {"POLYGON|0|1|2|3|255|" + Points(131072), true, ShapeKind::Polygon, {0}},
        {"POLYGON|0|1|2|3|255|" + Points(131074), false},
        {"SPRITE_EX|7|0|0|2|2|10|20|0.5|2|3|1|1|255|255|255|255",
         true,
         ShapeKind::SpriteEx,
         {0, 0, 2, 2, 10, 20, 0.5f, 2, 3, 1, 1}},
        {"SPRITE_EX|8|0|0|2|2|10|20|0.5|2|3|1|1|255|255|255|255", false}, // not loaded
        {"SPRITE_EX|7|0|0|0|2|10|20|0.5|2|3|1|1|255|255|255|255", false},
        {"SPRITE_EX|7|0|0|2|2|10|20|0.5|0|3|1|1|255|255|255|255", false},
        {"SPRITE_EX|7|0|0|2|2|10|20|0.5|2|3|1|1|255|255|255|0", false},
        {"SPRITE_EX|7|0|0|2|2|10|20|nan|2|3|1|1|255|255|255|255", false},
        {"SPRITE_EX|7|0|0|2|2|10|20|0.5|2|3|1|255|255|255|255", false},
        {"SPRITE_EX|07|0|0|2|2|10|20|0.5|2|3|1|1|255|255|255|255", false},
    };
    for (const Case& c : cases) {
        // The longest polygon lines run to hundreds of thousands of characters, so the message
        // shows only the start.
        SCOPED_TRACE(c.line.substr(0, 80));
        ProtocolState state = DrawingState();
        StreamCapture capture;
        HandleLine(state, c.line);
        // A line that is not taken as a drawing line is printed, as OnlyWhereDrawWasAgreed shows.
        // Silence therefore proves that even a dropped line was recognised.
        EXPECT_EQ(capture.Out(), "");
        EXPECT_EQ(capture.Err(), "");
        // This has to stop the test on failure, because shapes[0] is read below.
        ASSERT_EQ(state.drawList.shapes.size(), c.kept ? 1u : 0u);
        if (!c.kept) {
            // A polygon can fail at its last number, after earlier ones have been read. None of
            // them may stay behind, or later polygons would begin after leftover points.
            EXPECT_TRUE(state.drawList.points.empty());
            continue;
        }
        const ShapeCommand& command = state.drawList.shapes[0];
        EXPECT_EQ(command.kind, c.kind);
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(command.values[i], c.values[i]) << i;
    }
}

TEST(ShapeLines, PolygonPointsBlendAndColourAreKept)
{
    ProtocolState state = DrawingState();
    HandleLine(state, "BLEND|multiply");
    HandleLine(state, "POLYGON|0|10|20|30|40|1.5,2,3,4.25,5,6");
    HandleLine(state, "POLYGON|1|0|0|0|255|7,8,9,10,11,12,13,14");
    const DrawList& list = state.drawList;
    ASSERT_EQ(list.shapes.size(), 3u);
    EXPECT_EQ(list.shapes[0].mode, static_cast<std::uint8_t>(BlendModeKind::Multiply));
    EXPECT_EQ(list.shapes[1].pointCount, 3u);
    EXPECT_EQ(list.shapes[1].color.a, 40);
    // pointsBegin counts floats and pointCount counts points. The first polygon's three points
    // fill floats 0 to 5, so the second begins at 6 and its four points fill 6 to 13.
    EXPECT_EQ(list.shapes[2].pointsBegin, 6u);
    EXPECT_EQ(list.shapes[2].pointCount, 4u);
    EXPECT_EQ(list.points, (std::vector<float>{1.5f, 2, 3, 4.25f, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14}));
    // Only the BLEND line counts as state; the polygons add to shapes alone.
    EXPECT_EQ(list.stateCount, 1u);
}

// Without draw agreed the lines are other lines; SPRITE_EX needs image too.
TEST(ShapeLines, OnlyWhereDrawWasAgreed)
{
    const std::string lines[] = {"TRANSFORM|1|0|0|1|0|0",
                                 "CLIP|",
                                 "BLEND|add",
                                 "ANTIALIAS|0",
                                 "CLEAR|0|0|0|255",
                                 "LINE|0|0|1|1|1|1|1|1|255",
                                 "POLYGON|0|1|2|3|255|0,0,1,0,0,1"};
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        // Draw is still offered here and missing only from the agreed set, so it is the agreement
        // that decides.
        ProtocolState state = DrawingState(kEngineFeatures & ~Bit(Feature::Draw));
        StreamCapture capture;
        HandleLine(state, line);
        EXPECT_TRUE(state.drawList.shapes.empty());
        // The line is passed on as ordinary script output, whole and with the usual prefix.
        EXPECT_EQ(capture.Out(), "[Info] [ScriptHost] " + line + "\n");
    }
    ProtocolState noImage = DrawingState(kEngineFeatures & ~Bit(Feature::Image));
    StreamCapture capture;
    HandleLine(noImage, "SPRITE_EX|7|0|0|2|2|10|20|0.5|2|3|1|1|255|255|255|255");
    EXPECT_TRUE(noImage.drawList.shapes.empty());
    // Only that something is printed is checked here, not the wording.
    EXPECT_NE(capture.Out(), "");
}

// The shapes keep their place among rectangles, texts and sprites.
TEST(ShapeLines, DrawOrderAcrossAllKinds)
{
    ProtocolState state = DrawingState();
    const char* lines[] = {"RECT|0|0|1|1|0|0|0",       "LINE|0|0|1|1|1|1|1|1|255",
                           "TEXT|0|0|10|0|0|0|255|a",  "TRANSFORM|2|0|0|2|0|0",
                           "RECT|1|1|1|1|0|0|0",       "SPRITE|7|0|0|1|1|0|0|1|1|255|255|255|255",
                           "CIRCLE|1|1|1|0|1|1|1|255", "RECT|2|2|1|1|0|0|0"};
    for (const char* line : lines)
        HandleLine(state, line);
    std::string order;
    struct Recorder {
        // A reference, because the Recorder is passed as a temporary and its result has to outlive
        // it.
        std::string& order;
        // Rectangles arrive as runs with a count. In this test another command stands between any
        // two of them, so every run has length 1.
        void Rects(const RectCommand*, std::size_t count) { order += "R" + std::to_string(count); }
        void Text(const TextCommand&) { order += "T"; }
        void Sprite(const SpriteCommand&) { order += "S"; }
        void Shape(const ShapeCommand& shape) { order += "H" + std::to_string(static_cast<int>(shape.kind)); }
    };
    ForEachInDrawOrder(state.drawList, Recorder{order});
    // Read against the eight lines: a rectangle, LINE as H6, the text, TRANSFORM as H0, a
    // rectangle, the sprite, CIRCLE as H8 and the last rectangle. The numbers after H are the
    // values of ShapeKind, so reordering that enum changes this string.
    EXPECT_EQ(order, "R1H6TH0R1SH8R1");
}

// The state lives in the frame's list, so each new frame starts from the reset.
TEST(ShapeLines, StateGoesWithTheFrame)
{
    ProtocolState state = DrawingState();
    HandleLine(state, "TRANSFORM|2|0|0|2|0|0");
    HandleLine(state, "CLIP|0|0|1|1");
    ASSERT_EQ(state.drawList.stateCount, 2u);
    // Clear has to reset the count together with the list; a count left standing would use up the
    // next frame's allowance of state lines.
    state.drawList.Clear();
    EXPECT_EQ(state.drawList.stateCount, 0u);
    EXPECT_TRUE(state.drawList.shapes.empty());
    HandleLine(state, "LINE|0|0|1|1|1|1|1|1|255");
    ASSERT_EQ(state.drawList.shapes.size(), 1u);
    EXPECT_EQ(state.drawList.shapes[0].othersBefore, 0u);
}

TEST(ShapeLines, FrameLimits)
{
    ProtocolState state = DrawingState();
    for (std::size_t i = 0; i < kMaxFrameStateLines + 3; ++i)
        HandleLine(state, "ANTIALIAS|1");
    EXPECT_EQ(state.drawList.stateCount, kMaxFrameStateLines);
    // The state lines are already used up at this point, yet shapes are still accepted, because
    // the two limits are counted apart. CLEAR counts as a shape here and not as state.
    for (std::size_t i = 0; i < kMaxFrameShapes + 3; ++i)
        HandleLine(state, i % 2 == 0 ? "CLEAR|0|0|0|255" : "LINE|0|0|1|1|1|1|1|1|255");
    // Both sorts of line are stored in the one list, so its full size is the sum of the two
    // limits.
    EXPECT_EQ(state.drawList.shapes.size(), kMaxFrameStateLines + kMaxFrameShapes);

    ProtocolState points = DrawingState();
    const std::string big = "POLYGON|0|1|2|3|255|" + Points(131072);
    for (int i = 0; i < 65; ++i)
        HandleLine(points, big);
    // Every line carries 65536 points, the most a single polygon may have, and lines past the
    // frame's limit are dropped whole. The check relies on the limit being a multiple of 65536
    // that 65 lines can reach.
    EXPECT_EQ(points.drawList.shapes.size(), kMaxFramePolygonPoints / 65536);
    // Twice the limit, since each point takes two floats.
    EXPECT_EQ(points.drawList.points.size(), kMaxFramePolygonPoints * 2);
}

TEST(ShapeLines, HugeLinesAreDroppedWhole)
{
    ProtocolState state = DrawingState();
    // Eight MiB of digits form a single number far beyond float, and the same length of commas
    // below gives millions of empty coordinates. Both must be refused without leaving anything in
    // the lists.
    const std::string junk(8u << 20, '7');
    HandleLine(state, "POLYGON|0|1|2|3|255|" + junk);
    HandleLine(state, "POLYGON|0|1|2|3|255|" + std::string(8u << 20, ','));
    HandleLine(state, "TRANSFORM|" + junk);
    HandleLine(state, "SPRITE_EX|7|" + junk);
    EXPECT_TRUE(state.drawList.shapes.empty());
    EXPECT_TRUE(state.drawList.points.empty());
}
