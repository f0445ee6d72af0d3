/*
 * Decides how plain scene shapes are dressed and where doorway signs hang. lookOf turns a name,
 * shape, size and colour into a surface or a furniture kind, and furnitureParts expands that kind
 * into coloured parts centred on the piece. Its `back` argument uses the side codes
 * nearestWallSide returns, so beds, sofas and cupboards can stand with their backs to a wall.
 * Separately, findDoorways reads openings from the gaps between wall boxes, and signsFor places
 * room names beside them. The functions keep no state between calls: the same input gives the same
 * result.
 */
#include "render/Dressing.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

namespace hp::render {

namespace {

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// plain char can hold for non-ASCII bytes.
std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool has(const std::string& s, std::string_view word) {
    return s.find(word) != std::string::npos;
}

bool endsWith(const std::string& s, std::string_view tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Decides between wood grain and a plain finish. {0.36, 0.24, 0.15} passes: the channels fall in
// order, red minus blue is 0.21, and red is below 0.8. White fails at the first test because red
// does not exceed green.
bool brownish(const Color& c) {
    return c.r > c.g && c.g > c.b && c.r - c.b > 0.15f && c.r < 0.8f;
}

// Brightening stops at 1 per channel, so 0.95 scaled by 1.12 gives 1.0 and not 1.064. Alpha is
// left as it was.
Color scaled(const Color& c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}

// Small deterministic variation for books and the like.
float hash01(int a, int b) {
    // Unsigned arithmetic, so overflow wraps instead of being undefined. The low 16 bits divided
    // by 65535 give a value from 0 to 1, both included; (0, 0) gives exactly 0.
    uint32_t h = static_cast<uint32_t>(a) * 73856093u ^ static_cast<uint32_t>(b) * 19349663u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<float>(h & 0xffffu) / 65535.0f;
}

// Parts of pieces that have a front and a back are laid out in a frame of their own: `w` across the
// piece, `d` towards its back (the wall), y up.
struct Frame {
    // Unit axes of the piece, and its extents along them: W across, D front to back, H up.
    glm::vec3 w, d;
    float W, D, H;
    // Side codes as in nearestWallSide: 0 is +X, 1 is -X, 2 is +Z, 3 is -Z; other values fall to
    // +Z. A size of {2, 0.5, 1} with back 0 gives D = 2 and W = 1. Only `d` changes sign between
    // opposite sides, `w` keeps pointing along the positive axis.
    Frame(const Vector3& size, int back) {
        switch (back) {
            case 0:
                d = {1, 0, 0}, w = {0, 0, 1};
                break;
            case 1:
                d = {-1, 0, 0}, w = {0, 0, 1};
                break;
            case 3:
                d = {0, 0, -1}, w = {1, 0, 0};
                break;
            default:
                d = {0, 0, 1}, w = {1, 0, 0};
                break;
        }
        W = std::abs(glm::dot(size, w));
        D = std::abs(glm::dot(size, d));
        H = size.y;
    }
    // A box part at (across, towards the back, up) of (width, depth, height), in the piece's local axes.
    Part box(float a, float b, float y, float width, float depth, float height, const Color& c,
             Surface s) const {
        Part p;
        p.local = glm::translate(glm::mat4(1.0f), w * a + d * b + glm::vec3(0, y, 0));
        // The axes are made absolute because `d` is negative for codes 1 and 3, and a part's size
        // must stay positive whichever way the piece faces.
        p.size = glm::abs(w) * width + glm::abs(d) * depth + glm::vec3(0, height, 0);
        p.color = c;
        p.surface = s;
        return p;
    }
};

// Counterpart of Frame::box for pieces laid out directly on x and z, where the wall side plays no
// role.
Part boxAt(const glm::vec3& centre, const glm::vec3& size, const Color& c, Surface s) {
    Part p;
    p.local = glm::translate(glm::mat4(1.0f), centre);
    p.size = size;
    p.color = c;
    p.surface = s;
    return p;
}

// Shared by desks and tables. The top takes 12% of the height, at most 0.06: a 0.75 high table
// gets 0.06, a 0.4 high one 0.048. Leg centres sit one leg width in from the edges, which leaves
// half a leg width of overhang.
void legsAndTop(const Vector3& s, const Color& top, const Color& legs, float leg, std::vector<Part>& out) {
    float y0 = -s.y * 0.5f, t = std::min(0.06f, s.y * 0.12f);
    out.push_back(boxAt({0, s.y * 0.5f - t * 0.5f, 0}, {s.x, t, s.z}, top, Surface::Wood));
    // The legs stop at the underside of the top, so the two never overlap: 0.69 for a 0.75 high
    // table.
    float lh = s.y - t;
    for (float sx : {-1.0f, 1.0f})
        for (float sz : {-1.0f, 1.0f})
            out.push_back(boxAt({sx * (s.x * 0.5f - leg), y0 + lh * 0.5f, sz * (s.z * 0.5f - leg)},
                                {leg, lh, leg}, legs, Surface::Plain));
}

}  // namespace

// The first matching rule returns, so the order of the tests is part of the behaviour: lights,
// ground, furniture, fences, walls by shape, then a last guess from name or colour. When nothing
// matches, the Look keeps its defaults.
Look lookOf(std::string_view objectName, MeshShape shape, const Vector3& size, const Color& color) {
    Look look;
    // Names are compared in lower case, so the words searched for below must be lower case too.
    std::string n = lower(objectName);
    if (has(n, "ceilinglight") || has(n, "ceilinglamp")) {
        look.roomLight = true;
        look.surface = Surface::Emissive;
        return look;
    }
    // Ground is low and at least 3 long on one side. The extra 0.01 lets a height of 1 pass
    // despite rounding.
    bool flat = size.y <= 1.01f && std::max(size.x, size.z) >= 3.0f;
    if (shape == MeshShape::Box || shape == MeshShape::Plane) {
        if (flat && (has(n, "yard") || has(n, "garden") || has(n, "grass") || has(n, "lawn"))) {
            look.surface = Surface::Grass;
            return look;
        }
        if (flat && has(n, "floor")) {
            // A large flat "HouseFloor" gets planks, a "ClassFloor" tiles.
            look.surface = has(n, "house") ? Surface::Planks : Surface::Tiles;
            return look;
        }
        if (has(n, "rug") || has(n, "carpet")) {
            look.surface = Surface::Carpet;
            return look;
        }
    }
    // Furniture needs real volume. A thin slab with "table" in its name, say 0.05 thick, skips
    // this block and is judged by the later rules, as its parts would make no sense at that size.
    if (shape == MeshShape::Box && std::min({size.x, size.y, size.z}) >= 0.1f && size.y >= 0.3f) {
        struct Named {
            std::string_view word;
            Furniture kind;
        };
        // Words match anywhere in the name and the first hit wins, so order matters. "cupboard"
        // has to come before "board", which it contains, and with "bed" last a "BedsideTable"
        // becomes a table.
        static constexpr Named kNames[] = {
            {"bookcase", Furniture::Bookcase}, {"shelf", Furniture::Bookcase},
            {"wardrobe", Furniture::Wardrobe}, {"cupboard", Furniture::Wardrobe},
            {"sofa", Furniture::Sofa},         {"couch", Furniture::Sofa},
            {"bench", Furniture::Bench},       {"counter", Furniture::Counter},
            {"tvstand", Furniture::TvStand},   {"stall", Furniture::Stall},
            {"board", Furniture::Board},       {"fridge", Furniture::Fridge},
            {"desk", Furniture::Desk},         {"table", Furniture::Table},
            {"bed", Furniture::Bed},
        };
        for (const Named& k : kNames)
            if (has(n, k.word)) {
                look.furniture = k.kind;
                break;
            }
        // Tested at the end of the name only, since "bin" also occurs inside other words:
        // "TrashBin" matches, "Cabinet" does not.
        if (look.furniture == Furniture::None && (n == "bin" || endsWith(n, "bin")))
            look.furniture = Furniture::Bin;
        if (look.furniture != Furniture::None) {
            look.surface = brownish(color) ? Surface::Wood : Surface::Plain;
            return look;
        }
    }
    // Has to come before the wall test, or a thin fence panel 1.4 or more high would be taken for
    // a wall.
    if (has(n, "fence")) {
        look.surface = Surface::Wood;
        return look;
    }
    // Walls are recognised by proportions, whatever their name: 4 × 2.8 × 0.2 is one, while a 0.3
    // × 2 × 0.3 post is too short on its longer side. Furniture has already returned, so a shallow
    // bookcase does not end up here.
    if (shape == MeshShape::Box && size.y >= 1.4f && std::min(size.x, size.z) <= 0.4f &&
        std::max(size.x, size.z) >= 0.5f) {
        look.wall = true;
        look.surface = Surface::Paint;
        return look;
    }
    // A name with "wall" gives only the paint; the `wall` flag stays as it was, because the
    // proportions did not fit.
    if (has(n, "wall"))
        look.surface = Surface::Paint;
    else if (brownish(color))
        look.surface = Surface::Wood;
    return look;
}

// Appends to `out` without clearing it. Parts are in the piece's local axes with the origin at its
// centre, so its bottom is y0 and its top y1. Some parts reach beyond `s` on purpose, such as
// headboards, sofa backs and the television, so `s` is no bound for the result.
void furnitureParts(Furniture kind, const Vector3& s, const Color& c, int back, std::vector<Part>& out) {
    const float y0 = -s.y * 0.5f, y1 = s.y * 0.5f;
    const Color darkWood{0.36f, 0.24f, 0.15f, 1.0f}, white{0.93f, 0.93f, 0.9f, 1.0f},
        metal{0.38f, 0.39f, 0.42f, 1.0f}, black{0.06f, 0.06f, 0.07f, 1.0f};
    Surface wood = brownish(c) ? Surface::Wood : Surface::Plain;
    // nearestWallSide gives -1 when no wall is near; the back then goes to +Z.
    Frame f(s, back < 0 ? 2 : back);
    switch (kind) {
        case Furniture::None:
            return;
        case Furniture::Desk: {
            // Pupils' desks stand on steel legs; the big desks have wooden ones and a drawer pedestal.
            bool big = std::max(s.x, s.z) >= 1.6f;
            legsAndTop(s, c, big ? scaled(c, 0.75f) : metal, big ? 0.06f : 0.04f, out);
            if (big) {
                // `t` repeats the formula of legsAndTop and must stay equal to it, so that the
                // pedestal ends right under the top. At a height of 0.75, t is 0.06 and h is 0.65,
                // which starts 0.04 above the floor and ends at 0.69.
                float t = std::min(0.06f, s.y * 0.12f), h = s.y - t - 0.04f;
                out.push_back(boxAt({s.x * 0.5f - 0.3f, y0 + 0.04f + h * 0.5f, 0}, {0.5f, h, s.z - 0.12f},
                                    scaled(c, 0.85f), wood));
                out.push_back(boxAt({s.x * 0.5f - 0.3f, y1 - t - 0.12f, -s.z * 0.5f + 0.04f},
                                    {0.12f, 0.03f, 0.03f}, metal, Surface::Plain));
            }
            return;
        }
        case Furniture::Table:
            legsAndTop(s, c, scaled(c, 0.75f), 0.07f, out);
            return;
        case Furniture::Bed: {
            // The head end is the short side against the wall.
            float baseH = s.y * 0.45f, mattH = s.y * 0.4f;
            // Base and mattress fill 85% of the height. The head end lies towards `d`, the wall
            // side, and the foot end away from it.
            out.push_back(f.box(0, 0, y0 + baseH * 0.5f, f.W, f.D, baseH, darkWood, Surface::Wood));
            out.push_back(f.box(0, 0, y0 + baseH + mattH * 0.5f, f.W - 0.06f, f.D - 0.06f, mattH, white,
                                Surface::Plain));
            // The blanket starts at the foot and covers 68% of the length: 1.36 of a 2.0 bed,
            // leaving 0.64 for the pillow. It is slightly wider and 0.04 higher than the mattress,
            // so their faces do not coincide.
            float blanket = f.D * 0.68f;
            out.push_back(f.box(0, -f.D * 0.5f + blanket * 0.5f, y0 + baseH + mattH * 0.5f + 0.02f,
                                f.W - 0.02f, blanket, mattH + 0.04f, c, Surface::Carpet));
            out.push_back(f.box(0, f.D * 0.5f - 0.3f, y0 + baseH + mattH + 0.05f, f.W * 0.6f, 0.35f, 0.1f,
                                white, Surface::Plain));
            // The headboard stands on the floor and rises 0.45 above the piece's own height.
            out.push_back(f.box(0, f.D * 0.5f - 0.04f, y0 + (s.y + 0.45f) * 0.5f, f.W, 0.08f, s.y + 0.45f,
                                darkWood, Surface::Wood));
            out.push_back(f.box(0, -f.D * 0.5f + 0.03f, y0 + s.y * 0.4f, f.W, 0.06f, s.y * 0.8f, darkWood,
                                Surface::Wood));
            return;
        }
        case Furniture::Bookcase: {
            const float b = 0.04f;
            out.push_back(f.box(0, f.D * 0.5f - 0.01f, 0, f.W, 0.02f, s.y, scaled(c, 0.7f), wood));
            for (float side : {-1.0f, 1.0f})
                out.push_back(f.box(side * (f.W * 0.5f - b * 0.5f), 0, 0, b, f.D, s.y, c, wood));
            out.push_back(f.box(0, 0, y1 - b * 0.5f, f.W, f.D, b, c, wood));
            // One compartment per full 0.4 of height, but at least two. A height of 1.8 gives 4,
            // with a step of 1.76 / 4 = 0.44. Board i = 0 is the bottom; the top board added above
            // closes the last compartment.
            int shelves = std::max(2, static_cast<int>(s.y / 0.4f));
            float step = (s.y - b) / static_cast<float>(shelves);
            static constexpr Color kBooks[] = {{0.7f, 0.15f, 0.12f, 1}, {0.15f, 0.3f, 0.6f, 1},
                                               {0.2f, 0.5f, 0.25f, 1},  {0.85f, 0.7f, 0.2f, 1},
                                               {0.4f, 0.2f, 0.45f, 1},  {0.9f, 0.9f, 0.85f, 1}};
            for (int i = 0; i < shelves; ++i) {
                float sy = y0 + step * static_cast<float>(i);
                out.push_back(f.box(0, 0, sy + b * 0.5f, f.W - 2 * b, f.D, b, c, wood));
                // A row of books in a few blocks of colour, leaving gaps.
                float x = -f.W * 0.5f + b + 0.03f;
                // Stops after six blocks or when 0.1 or less is left before the side panel. As
                // more than 0.1 is left on entry, the clamp below shortens the last block but
                // cannot make it zero or negative.
                for (int k = 0; x < f.W * 0.5f - b - 0.1f && k < 6; ++k) {
                    float wBook = 0.12f + 0.25f * hash01(i, k),
                          hBook = step * (0.55f + 0.3f * hash01(k, i + 7));
                    wBook = std::min(wBook, f.W * 0.5f - b - x);
                    // k * 3 modulo 6 switches between two colours three places apart, so
                    // neighbouring blocks always differ: shelf 0 alternates entries 0 and 3, shelf
                    // 1 entries 5 and 2.
                    out.push_back(f.box(x + wBook * 0.5f, 0.02f, sy + b + hBook * 0.5f, wBook, f.D * 0.75f,
                                        hBook, kBooks[(i * 5 + k * 3) % 6], Surface::Plain));
                    x += wBook + 0.04f + 0.1f * hash01(k + 3, i);
                }
            }
            return;
        }
        case Furniture::Wardrobe:
        case Furniture::Fridge: {
            // Both kinds share this body. Door lines and handles are centred just outside its
            // front face at -D/2, since anything inside the solid box would be hidden.
            out.push_back(f.box(0, 0, 0, f.W, f.D, s.y, c, wood));
            Color line = scaled(c, 0.45f);
            if (kind == Furniture::Wardrobe) {
                out.push_back(
                    f.box(0, -f.D * 0.5f - 0.005f, 0.0f, 0.015f, 0.01f, s.y - 0.1f, line, Surface::Plain));
                for (float side : {-1.0f, 1.0f})
                    out.push_back(f.box(side * 0.08f, -f.D * 0.5f - 0.02f, 0.0f, 0.03f, 0.04f, 0.25f, metal,
                                        Surface::Plain));
            } else {
                // The upper door takes 35% of the height. A fridge 1.8 high splits 0.27 above its
                // centre, which is 1.17 above the floor, with one handle on either side of the
                // split.
                float split = y1 - s.y * 0.35f;
                out.push_back(
                    f.box(0, -f.D * 0.5f - 0.005f, split, f.W - 0.04f, 0.01f, 0.015f, line, Surface::Plain));
                out.push_back(f.box(f.W * 0.5f - 0.1f, -f.D * 0.5f - 0.02f, split + 0.2f, 0.03f, 0.04f, 0.25f,
                                    metal, Surface::Plain));
                out.push_back(f.box(f.W * 0.5f - 0.1f, -f.D * 0.5f - 0.02f, split - 0.35f, 0.03f, 0.04f, 0.4f,
                                    metal, Surface::Plain));
            }
            return;
        }
        case Furniture::Sofa: {
            Color cushion = scaled(c, 1.12f);
            // The backrest is 30% of the depth, at most 0.25: a depth of 0.9 gives 0.25, a depth
            // of 0.7 gives 0.21. The cushion is shortened by the same amount and moved forward by
            // half of it, so it ends where the backrest begins.
            float seatH = s.y * 0.55f, backD = std::min(0.25f, f.D * 0.3f), arm = 0.18f;
            out.push_back(f.box(0, 0, y0 + seatH * 0.5f, f.W, f.D, seatH, c, Surface::Carpet));
            out.push_back(f.box(0, -backD * 0.5f, y0 + seatH + 0.06f, f.W - 2 * arm, f.D - backD, 0.12f,
                                cushion, Surface::Carpet));
            out.push_back(f.box(0, f.D * 0.5f - backD * 0.5f, y0 + (s.y + 0.3f) * 0.5f, f.W, backD,
                                s.y + 0.3f, c, Surface::Carpet));
            for (float side : {-1.0f, 1.0f})
                out.push_back(f.box(side * (f.W * 0.5f - arm * 0.5f), 0, y0 + s.y * 0.45f + 0.05f, arm, f.D,
                                    s.y * 0.9f + 0.1f, c, Surface::Carpet));
            return;
        }
        case Furniture::Bench:
        case Furniture::Counter: {
            Color top =
                kind == Furniture::Bench ? Color{0.16f, 0.17f, 0.19f, 1} : Color{0.3f, 0.3f, 0.32f, 1};
            // The body ends 0.06 below the top to make room for the slab, and is 0.04 narrower on
            // each side so that the slab overhangs.
            out.push_back(
                boxAt({0, -0.03f, 0}, {s.x - 0.08f, s.y - 0.06f, s.z - 0.08f}, scaled(c, 0.85f), wood));
            out.push_back(boxAt({0, y1 - 0.03f, 0}, {s.x, 0.06f, s.z}, top, Surface::Plain));
            // Cupboard doors along both long sides.
            bool alongX = s.x >= s.z;
            float len = alongX ? s.x : s.z, depth = alongX ? s.z : s.x;
            // About one door per 0.6 of length, rounded down. Only the lines between doors are
            // drawn, hence the loop from 1: a length of 2 gives 3 doors and lines at -0.33 and
            // 0.33. A piece shorter than 1.2 gets none.
            int doors = std::max(1, static_cast<int>(len / 0.6f));
            for (int i = 1; i < doors; ++i) {
                float at = -len * 0.5f + len * static_cast<float>(i) / static_cast<float>(doors);
                for (float side : {-1.0f, 1.0f}) {
                    glm::vec3 p = alongX ? glm::vec3(at, -0.05f, side * (depth * 0.5f - 0.035f))
                                         : glm::vec3(side * (depth * 0.5f - 0.035f), -0.05f, at);
                    glm::vec3 sz =
                        alongX ? glm::vec3(0.012f, s.y - 0.2f, 0.02f) : glm::vec3(0.02f, s.y - 0.2f, 0.012f);
                    out.push_back(boxAt(p, sz, scaled(c, 0.5f), Surface::Plain));
                }
            }
            return;
        }
        case Furniture::TvStand: {
            out.push_back(f.box(0, 0, 0, f.W, f.D, s.y, c, wood));
            // The screen is close to 16:9: a stand 1.6 wide carries a set 1.2 wide and 0.67 high,
            // standing above y1.
            float tvW = f.W * 0.75f, tvH = tvW * 0.56f;
            out.push_back(f.box(0, f.D * 0.2f, y1 + 0.06f, 0.3f, 0.2f, 0.12f, black, Surface::Plain));
            out.push_back(
                f.box(0, f.D * 0.2f, y1 + 0.12f + tvH * 0.5f, tvW, 0.06f, tvH, black, Surface::Plain));
            // The set is 0.06 deep, so its front is 0.03 ahead of its centre. This thin pane rests
            // on that face, and its smaller size leaves a black border.
            out.push_back(f.box(0, f.D * 0.2f - 0.035f, y1 + 0.12f + tvH * 0.5f, tvW - 0.06f, 0.01f,
                                tvH - 0.06f, {0.1f, 0.16f, 0.25f, 1}, Surface::Plain));
            return;
        }
        case Furniture::Stall: {
            // The panel is raised 0.15 off the floor and still ends at y1; the feet below fill the
            // gap near the ends of the longer side. This needs a height above 0.15, which lookOf
            // grants by asking for 0.3.
            out.push_back(boxAt({0, 0.075f, 0}, {s.x, s.y - 0.15f, s.z}, c, Surface::Plain));
            for (float side : {-1.0f, 1.0f}) {
                glm::vec3 p = s.x > s.z ? glm::vec3(side * (s.x * 0.5f - 0.1f), y0 + 0.075f, 0)
                                        : glm::vec3(0, y0 + 0.075f, side * (s.z * 0.5f - 0.1f));
                out.push_back(boxAt(p, {0.05f, 0.15f, 0.05f}, metal, Surface::Plain));
            }
            return;
        }
        case Furniture::Board: {
            out.push_back(boxAt({0, 0, 0}, {s.x, s.y, s.z}, {0.45f, 0.32f, 0.2f, 1}, Surface::Wood));
            bool alongX = s.x >= s.z;
            // The writing face is 0.06 smaller at the edges but 0.01 proud of the frame on both
            // broad sides. The frame therefore shows as a border, and the board looks the same
            // from front and back.
            glm::vec3 face = alongX ? glm::vec3(s.x - 0.12f, s.y - 0.12f, s.z + 0.02f)
                                    : glm::vec3(s.x + 0.02f, s.y - 0.12f, s.z - 0.12f);
            out.push_back(boxAt({0, 0, 0}, face, c, Surface::Plain));
            glm::vec3 tray = alongX ? glm::vec3(s.x * 0.9f, 0.03f, s.z + 0.12f)
                                    : glm::vec3(s.x + 0.12f, 0.03f, s.z * 0.9f);
            out.push_back(boxAt({0, y0 + 0.02f, 0}, tray, {0.45f, 0.32f, 0.2f, 1}, Surface::Wood));
            return;
        }
        case Furniture::Bin: {
            Part p;
            p.shape = MeshShape::Cylinder;
            // A round bin has to fit a box footprint, so the shorter side sets the diameter.
            p.size = {std::min(s.x, s.z) * 0.85f, s.y, std::min(s.x, s.z) * 0.85f};
            p.color = c;
            out.push_back(p);
            Part rim = p;
            rim.local = glm::translate(glm::mat4(1.0f), {0, y1 - 0.02f, 0});
            rim.size = {p.size.x + 0.04f, 0.04f, p.size.z + 0.04f};
            rim.color = scaled(c, 0.7f);
            out.push_back(rim);
            return;
        }
    }
}

// Returns the side on which the closest wall stands: 0 for +X, 1 for -X, 2 for +Z, 3 for -Z, or -1
// when none is within 1.5. The sides are those of the axes the boxes are given in, whereas
// furnitureParts reads the code in the piece's local axes, so the two must agree. On equal gaps
// the earlier wall wins.
int nearestWallSide(const Box3& item, const std::vector<Box3>& walls) {
    int best = -1;
    float bestGap = 1.5f;
    for (const Box3& w : walls) {
        // Leaves out walls that share no height with the item, such as those of a storey below or
        // above.
        if (w.max.y < item.min.y + 0.1f || w.min.y > item.max.y) continue;
        for (int axis : {0, 2}) {
            int other = axis == 0 ? 2 : 0;
            // The wall must face the item over part of its width.
            if (w.max[other] < item.min[other] + 0.1f || w.min[other] > item.max[other] - 0.1f) continue;
            // Gaps along this axis on either side of the item. Down to -0.3 is accepted, so a
            // piece pushed slightly into a wall still finds it, and the centres then settle which
            // side the wall is on. An item ending at x = 4.0 beside a wall starting at 4.1 has a
            // gap of 0.1 and gives code 0.
            float plus = w.min[axis] - item.max[axis], minus = item.min[axis] - w.max[axis];
            if (plus > -0.3f && plus < bestGap && w.centre()[axis] > item.centre()[axis]) {
                bestGap = plus;
                best = axis == 0 ? 0 : 2;
            }
            if (minus > -0.3f && minus < bestGap && w.centre()[axis] < item.centre()[axis]) {
                bestGap = minus;
                best = axis == 0 ? 1 : 3;
            }
        }
    }
    return best;
}

// Looks for two upright walls in one line with a door-sized gap between them. Lintels need their
// own list: the blocking test ignores height, so a lintel listed among the walls would close its
// own opening.
std::vector<Doorway> findDoorways(const std::vector<Box3>& walls, const std::vector<Box3>& lintels) {
    std::vector<Doorway> out;
    // The axis a wall is thin along, which is the direction one walks through it; a square
    // footprint counts as z.
    auto thinAxis = [](const Box3& b) { return b.extent().x < b.extent().z ? 0 : 2; };
    for (size_t i = 0; i < walls.size(); ++i)
        for (size_t j = 0; j < walls.size(); ++j) {
            if (i == j) continue;
            const Box3 &a = walls[i], &b = walls[j];
            int t = thinAxis(a);
            if (thinAxis(b) != t) continue;
            int run = t == 0 ? 2 : 0;
            if (a.extent().y < 2.0f || b.extent().y < 2.0f) continue;
            // Both walls must lie in one plane, within 0.05, and stand on the same floor, within
            // 0.1.
            if (std::abs(a.centre()[t] - b.centre()[t]) > 0.05f || std::abs(a.min.y - b.min.y) > 0.1f)
                continue;
            // Both orders of a pair are tried, but only the one with `a` before `b` has a positive
            // gap, so an opening is not reported twice. A wall ending at 3.0 and one starting at
            // 3.9 give 0.9; swapped, the value is negative and is dropped.
            float lo = a.max[run], hi = b.min[run], gap = hi - lo;
            if (gap < 0.7f || gap > 2.6f) continue;
            // Nothing else of the wall line in between (a, b are neighbours).
            bool blocked = false;
            for (size_t k = 0; k < walls.size() && !blocked; ++k) {
                if (k == i || k == j) continue;
                const Box3& c = walls[k];
                blocked = thinAxis(c) == t && std::abs(c.centre()[t] - a.centre()[t]) < 0.05f &&
                          c.max[run] > lo + 0.01f && c.min[run] < hi - 0.01f;
            }
            if (blocked) continue;
            Doorway d;
            d.centre[t] = a.centre()[t];
            d.centre[run] = (lo + hi) * 0.5f;
            // The centre is at floor level, not halfway up; `height` and `wallHeight` are measured
            // from here.
            d.centre.y = std::max(a.min.y, b.min.y);
            d.along = Vector3(0.0f);
            d.along[run] = 1.0f;
            d.normal = Vector3(0.0f);
            d.normal[t] = 1.0f;
            d.width = gap;
            d.thickness = std::min(a.extent()[t], b.extent()[t]);
            d.wallHeight = std::min(a.max.y, b.max.y) - d.centre.y;
            // An estimate that holds unless a lintel is found: 2.2, or 0.3 below the wall top if
            // that is lower. A wall 2.4 high gives 2.1.
            d.height = std::min(2.2f, d.wallHeight - 0.3f);
            for (const Box3& l : lintels) {
                Vector3 c = l.centre();
                // The lintel's centre must be over the gap, near the wall line, and its underside
                // more than 1.5 above the floor. That underside then replaces the estimated
                // height; if several fit, the last one counts.
                if (c[run] > lo && c[run] < hi && std::abs(c[t] - d.centre[t]) < 0.2f &&
                    l.min.y > d.centre.y + 1.5f) {
                    d.lintel = true;
                    d.height = l.min.y - d.centre.y;
                }
            }
            out.push_back(d);
        }
    return out;
}

// Cuts the endings in this order, once each, so "KitchenLightsTrigger" becomes "Kitchen". A name
// that is nothing but an ending is kept, so the title does not become empty that way.
std::string roomTitle(std::string_view objectName) {
    std::string name(objectName);
    for (std::string_view tail : {"Trigger", "Lights"})
        if (endsWith(name, tail) && name.size() > tail.size()) name.resize(name.size() - tail.size());
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        // A space goes in only where a capital follows a small letter: "LivingRoom" becomes
        // "Living Room", while "TVRoom" stays whole.
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) &&
            std::islower(static_cast<unsigned char>(name[i - 1])))
            out.push_back(' ');
        out.push_back(c == '_' ? ' ' : c);
    }
    return out;
}

// Gives a doorway up to two signs, one per wall face, each naming the room on the other side.
std::vector<Sign> signsFor(const std::vector<Doorway>& doors, const std::vector<Room>& rooms) {
    std::vector<Sign> out;
    // Finds the room at a point seen from above; height is ignored, and overlaps are settled by
    // floor area. The 0.3 margin still finds a room whose box stops short of the wall. Gives null
    // when the point is in no room.
    auto roomAt = [&](const Vector3& p) -> const Room* {
        const Room* best = nullptr;
        for (const Room& r : rooms)
            if (p.x > r.box.min.x - 0.3f && p.x < r.box.max.x + 0.3f && p.z > r.box.min.z - 0.3f &&
                p.z < r.box.max.z + 0.3f) {
                // The smallest volume wins where two overlap.
                if (!best ||
                    r.box.extent().x * r.box.extent().z < best->box.extent().x * best->box.extent().z)
                    best = &r;
            }
        return best;
    };
    for (const Doorway& d : doors)
        for (float side : {1.0f, -1.0f}) {
            // The sign faces `side`, so the room it names is 0.9 behind it, through the door.
            const Room* far = roomAt(d.centre - d.normal * side * 0.9f);
            if (!far || far->passage) continue;
            const Room* near = roomAt(d.centre + d.normal * side * 0.9f);
            // The same room on both sides needs no sign. `near` may be null, for instance
            // outdoors, and the sign is still made.
            if (near == far) continue;
            Sign s;
            s.text = far->name;
            s.facing = d.normal * side;
            s.along = d.along;
            s.height = 0.3f;
            // Width grows with the text: "Kitchen" has 7 letters and gives 1.23. std::clamp needs
            // its bounds in order, which holds as the upper one is at least 1.2 for any door width
            // from 0 up.
            s.width = std::clamp(0.14f * static_cast<float>(s.text.size()) + 0.25f, 0.8f, d.width + 1.2f);
            // 0.3 above the opening, but at least 0.2 below the wall top: an opening of 2.2 in a
            // wall of 3.0 gives 2.5.
            float y = std::min(d.height + 0.3f, d.wallHeight - 0.2f);
            // Half the wall thickness reaches the wall's face; the extra 0.025 keeps the sign in
            // front of it.
            s.position = d.centre + s.facing * (d.thickness * 0.5f + 0.025f) + Vector3(0, y, 0);
            out.push_back(s);
        }
    return out;
}

}  // namespace hp::render
