/*
 * Turns perception records into coloured geometry, head marks and a screen-edge flash. build()
 * makes the whole picture from scratch on the CPU, and draw() calls it first, then uploads the
 * triangles and lines as one vertex buffer and blends them into the 3D view. drawThreatMarks()
 * puts the labels and the flash of a finished picture into an ImGui list, so it shows whatever the
 * last build() left. The OpenGL objects are made on the first draw that has something to show, and
 * a shader failure turns off only that part.
 */
#include "render/ThreatView.h"

#include <GL/glew.h>

#include <imgui.h>
#include "render/GlProgram.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include <glm/gtc/type_ptr.hpp>

#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/time/Time.h"
#include "render/SceneRenderer.h"

namespace hp::render {

namespace {

constexpr float kFloorLift = 0.03f;  // metres above the feet, so floor marks do not fight the floor
constexpr int kRingSegments = 48;

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
}
)";

constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

// Matches the shader inputs: position at location 0, colour at location 1. The attribute pointers
// in draw() depend on this layout.
struct Vertex {
    glm::vec3 pos;
    glm::vec4 color;
};

Vector3 flat(const Vector3& v) {
    return {v.x, 0.0f, v.z};
}

// A floor quad from a to b (same height), half-width w across.
void strip(std::vector<ThreatTriangle>& out, const Vector3& a, const Vector3& b, float w, const Color& c) {
    Vector3 d = flat(b - a);
    float len = glm::length(d);
    // Points that coincide on the floor plan, such as the ends of a vertical ray, give no strip;
    // this also keeps the division below away from zero.
    if (len < 1e-4f) return;
    // Perpendicular to the strip in the floor plane: d = (0, 0, 2) gives side = (-w, 0, 0).
    Vector3 side = Vector3(-d.z, 0.0f, d.x) / len * w;
    out.push_back({a - side, a + side, b + side, c});
    out.push_back({a - side, b + side, b - side, c});
}

// A flat ring (a band from radius r - w to r + w) around a centre on the floor.
void ring(std::vector<ThreatTriangle>& out, const Vector3& centre, float r, float w, const Color& c) {
    // Each of the 48 segments covers 7.5 degrees and adds two triangles, 96 for a full ring.
    for (int i = 0; i < kRingSegments; ++i) {
        float a0 = 2.0f * Mathf::PI * static_cast<float>(i) / kRingSegments;
        float a1 = 2.0f * Mathf::PI * static_cast<float>(i + 1) / kRingSegments;
        Vector3 d0(std::cos(a0), 0.0f, std::sin(a0)), d1(std::cos(a1), 0.0f, std::sin(a1));
        Vector3 i0 = centre + d0 * (r - w), o0 = centre + d0 * (r + w);
        Vector3 i1 = centre + d1 * (r - w), o1 = centre + d1 * (r + w);
        out.push_back({i0, o0, o1, c});
        out.push_back({i0, o1, i1, c});
    }
}

Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

}  // namespace

Color threatColor(Alertness a) {
    switch (a) {
        case Alertness::Calm:
            return {0.55f, 1.0f, 0.7f, 0.40f};
        case Alertness::Searching:
            return {1.0f, 0.85f, 0.1f, 0.55f};
        case Alertness::Hunting:
            return {1.0f, 0.12f, 0.08f, 0.65f};
        case Alertness::Alarmed:
            return {0.8f, 0.3f, 1.0f, 0.55f};
        case Alertness::Stunned:
            return {0.2f, 0.85f, 1.0f, 0.55f};
        case Alertness::KnockedOut:
            // Alpha 0 hides anything drawn in this colour; build() gives the mark its own grey.
            return {0.6f, 0.6f, 0.6f, 0.0f};
    }
    // Reached only by a value that matches no case above.
    return {1, 1, 1, 0.4f};
}

const char* threatMark(Alertness a) {
    switch (a) {
        case Alertness::Calm:
            return "";
        case Alertness::Searching:
            return "?";
        case Alertness::Hunting:
            return "!";
        case Alertness::Alarmed:
            return "ALARM";
        case Alertness::Stunned:
            return "ZAP";
        case Alertness::KnockedOut:
            return "KO";
    }
    return "";
}

ThreatView::~ThreatView() {
    // The names stay 0 until draw() creates them, so a view that was only built makes no OpenGL
    // calls here. Otherwise the context must still be current.
    if (vbo_) glDeleteBuffers(1, &vbo_);
    if (vao_) glDeleteVertexArrays(1, &vao_);
    if (program_) glDeleteProgram(program_);
}

const ThreatPicture& ThreatView::build(double now) {
    // Cleared before the engine check, so without an engine the caller gets an empty picture. The
    // returned reference is to this member, which the next build() overwrites.
    picture_ = ThreatPicture{};
    if (!Engine::tryCurrent()) return picture_;
    for (Perceiver* p : FindObjectsOfType<Perceiver>()) {
        if (!p->enabled() || p->gameObject().isAsset()) continue;
        PerceptionRecord r = p->perception();
        ObjectId id = p->gameObject().id();
        if (r.alertness == Alertness::Hunting) {
            double since = now - r.huntingSince;
            // The flash fades linearly over 0.8 s: 0.2 s into a hunt it is 0.75. A start time
            // later than now gives none, and with several hunters the strongest flash wins.
            if (since >= 0.0 && since < kFlashSeconds)
                picture_.edgeFlash =
                    std::max(picture_.edgeFlash, static_cast<float>(1.0 - since / kFlashSeconds));
        }

        ThreatFigure fig;
        fig.object = id;
        fig.alertness = r.alertness;
        fig.color = threatColor(r.alertness);
        // Every floor mark of this figure is laid at this one height, whatever the height of the
        // ray, sound or spot it stands for.
        float floorY = r.position.y + kFloorLift;
        auto onFloor = [&](const Vector3& v) { return Vector3(v.x, floorY, v.z); };
        if (r.alertness != Alertness::KnockedOut) {
            for (const SightRayRecord& ray : r.rays) {
                Vector3 end = ray.origin + ray.direction * ray.length;
                strip(picture_.triangles, onFloor(ray.origin), onFloor(end), kBeamHalfWidth, fig.color);
                picture_.lines.push_back({ray.origin, end, withAlpha(fig.color, 0.9f)});
                if (ray.blocked) {
                    // A bar across the beam where the ray stopped.
                    Vector3 d = flat(ray.direction);
                    // Normalizing a zero vector would give NaN. For a vertical ray d stays as it
                    // is, and the bar comes out so short that strip() drops it.
                    if (glm::length(d) > 1e-4f) d = glm::normalize(d);
                    Vector3 side(-d.z, 0.0f, d.x);
                    // A ray that sees its target gets the hunting red on its bar whatever the
                    // current alertness.
                    Color bar = ray.seesTarget ? threatColor(Alertness::Hunting) : fig.color;
                    strip(picture_.triangles, onFloor(end) - side * 0.45f, onFloor(end) + side * 0.45f, 0.08f,
                          withAlpha(bar, 0.9f));
                }
                // Both lists grow together, once per ray, so the same index in each means the same
                // ray.
                fig.beamEnds.push_back(onFloor(end));
                fig.beamStopped.push_back(ray.blocked);
            }
            if (r.hearing && r.hearingRadius > 0.0f)
                ring(picture_.triangles, onFloor(r.hearingCentre), r.hearingRadius, 0.04f,
                     withAlpha(fig.color, 0.3f));
            if (r.spot) {
                Vector3 s = onFloor(*r.spot);
                ring(picture_.triangles, s, 0.5f, 0.07f, withAlpha(fig.color, 0.85f));
                // The two diagonals form a cross. Each arm reaches about 0.49 from the centre,
                // which ends inside the ring's band of 0.43 to 0.57.
                strip(picture_.triangles, s - Vector3(0.35f, 0, 0.35f), s + Vector3(0.35f, 0, 0.35f), 0.05f,
                      withAlpha(fig.color, 0.85f));
                strip(picture_.triangles, s - Vector3(0.35f, 0, -0.35f), s + Vector3(0.35f, 0, -0.35f), 0.05f,
                      withAlpha(fig.color, 0.85f));
            }
        }
        if (const char* mark = threatMark(r.alertness); *mark) {
            // The mark is always opaque, although the beam colours are translucent.
            Color c = r.alertness == Alertness::KnockedOut ? Color{0.75f, 0.75f, 0.75f, 1.0f}
                                                           : withAlpha(fig.color, 1.0f);
            picture_.labels.push_back({r.head, mark, c});
        }
        // The figure is moved away here, so nothing may read fig after this line.
        picture_.figures.push_back(std::move(fig));
    }
    return picture_;
}

void ThreatView::draw(const ViewMatrices& view) {
    // Built before any early return, so labels and flash stay current even when there is nothing
    // to draw in 3D or the shaders failed.
    build(Engine::tryCurrent() ? Time::timeAsDouble() : 0.0);
    if (picture_.triangles.empty() && picture_.lines.empty()) return;
    if (broken_) return;
    if (!program_) {
        try {
            program_ = linkProgram(kVertexShader, kFragmentShader);
        } catch (const std::exception& e) {
            // The marks over the head and the edge flash still show; only the beams are missing.
            log::Error("window: the teacher's beams are not drawn: {}", e.what());
            if (program_) glDeleteProgram(program_);
            program_ = 0;
            // Keeps later frames from linking again and logging the same error each time.
            broken_ = true;
            return;
        }
        uViewProj_ = glGetUniformLocation(program_, "uViewProj");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &vbo_);
        glBindVertexArray(vao_);
        // The buffer must be bound before the attribute pointers are set, because each pointer
        // records the buffer bound at that moment in the vertex array.
        glBindBuffer(GL_ARRAY_BUFFER, vbo_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                              reinterpret_cast<void*>(offsetof(Vertex, color)));
    }
    std::vector<Vertex> v;
    // Three vertices per triangle and two per line: 10 triangles and 4 lines need 38.
    v.reserve(picture_.triangles.size() * 3 + picture_.lines.size() * 2);
    for (const ThreatTriangle& t : picture_.triangles) {
        glm::vec4 c(t.color.r, t.color.g, t.color.b, t.color.a);
        v.push_back({t.a, c});
        v.push_back({t.b, c});
        v.push_back({t.c, c});
    }
    // Taken before the lines are appended: it is both the triangles' vertex count and the first
    // line vertex in the shared buffer.
    auto triangleVertices = static_cast<GLsizei>(v.size());
    for (const ThreatLine& l : picture_.lines) {
        glm::vec4 c(l.color.r, l.color.g, l.color.b, l.color.a);
        v.push_back({l.a, c});
        v.push_back({l.b, c});
    }
    glUseProgram(program_);
    glm::mat4 vp = view.viewProjection();
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(vp));
    glBindVertexArray(vao_);
    glBindBuffer(GL_ARRAY_BUFFER, vbo_);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(Vertex)), v.data(),
                 GL_STREAM_DRAW);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // With depth writes off, overlapping translucent beams blend instead of hiding one another,
    // while the scene in front still covers them.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDrawArrays(GL_TRIANGLES, 0, triangleVertices);
    glDrawArrays(GL_LINES, triangleVertices, static_cast<GLsizei>(v.size()) - triangleVertices);
    glDisable(GL_BLEND);
    // Depth writes must come back on, as a later depth clear would otherwise have no effect. The
    // depth test and its function stay as set above.
    glDepthMask(GL_TRUE);
    glBindVertexArray(0);
}

void drawThreatMarks(ImDrawList& list, const ThreatPicture& picture, const ViewMatrices& view, int width,
                     int height) {
    auto h = static_cast<float>(height), w = static_cast<float>(width);
    ImFont* font = ImGui::GetFont();
    constexpr float kSize = 56.0f;
    for (const ThreatLabel& l : picture.labels) {
        auto p = view.toScreen(l.at, width, height);
        // Labels whose point has no screen position are skipped.
        if (!p) continue;
        ImVec2 size = font->CalcTextSizeA(kSize, FLT_MAX, 0.0f, l.text.c_str());
        // Centres the text and rests its lower edge on the point, turning the bottom-left origin
        // into ImGui's top-left one: height 1080, p.y 800 and a text height of 56 give y = 224.
        ImVec2 at(p->x - size.x * 0.5f, h - p->y - size.y);
        // A dark outline keeps the mark readable on any floor or wall.
        for (int dx = -3; dx <= 3; dx += 3)
            for (int dy = -3; dy <= 3; dy += 3)
                if (dx || dy)
                    list.AddText(font, kSize, ImVec2(at.x + dx, at.y + dy), IM_COL32(0, 0, 0, 220),
                                 l.text.c_str());
        auto ch = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
        list.AddText(font, kSize, at, IM_COL32(ch(l.color.r), ch(l.color.g), ch(l.color.b), 255),
                     l.text.c_str());
    }
    if (picture.edgeFlash > 0.0f) {
        // Full strength is alpha 200, so the scene still shows through; a flash of 0.5 gives 100.
        int a = static_cast<int>(std::lround(200.0f * std::clamp(picture.edgeFlash, 0.0f, 1.0f)));
        ImU32 edge = IM_COL32(255, 30, 20, a), clear = IM_COL32(255, 30, 20, 0);
        // Bands are 12% of the shorter side, about 130 pixels on a 1920 x 1080 screen.
        float t = std::min(w, h) * 0.12f;
        // Corner colours run clockwise from the top left, so each band is red at the screen's
        // border and fades inwards. The four bands overlap in the corners.
        list.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(w, t), edge, edge, clear, clear);
        list.AddRectFilledMultiColor(ImVec2(0, h - t), ImVec2(w, h), clear, clear, edge, edge);
        list.AddRectFilledMultiColor(ImVec2(0, 0), ImVec2(t, h), edge, clear, clear, edge);
        list.AddRectFilledMultiColor(ImVec2(w - t, 0), ImVec2(w, h), clear, edge, edge, clear);
    }
}

}  // namespace hp::render
