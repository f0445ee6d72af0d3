/*
 * Shows a labelled crowd from above, with a movable camera and a panel of counts, status texts and
 * plots. The constructor hooks the view into the window, and a frame passes through those hooks:
 * the camera provider resets the per-frame data, the colour override labels and collects the
 * renderers, and the scene overlay draws what was collected. The panel shows the counts of the
 * last complete frame. A frame-end hook samples the plotted series in game time. The hooks share
 * one State, and the destructor takes the window's hooks off again.
 */
#include "render/CrowdView.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_map>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/scene/Visual.h"
#include "render/InstancedShapes.h"
#include "render/Window.h"

namespace hp::render {

namespace {

// A colour from a label's name: its hash picks a hue, so it does not depend on when the label shows up.
Color colourFromName(const std::string& label) {
    // Unsigned arithmetic wraps on overflow, so the same label gives the same hash, and with it
    // the same colour, in each run.
    uint32_t h = 2166136261u;
    for (unsigned char ch : label) h = (h ^ ch) * 16777619u;
    // The result lies in the six hue sectors from 0 to 6. A remainder of 500 gives 0.5 * 4.326 =
    // 2.163, whose fraction 0.163 times 6 is 0.98: sector 0, between red and yellow.
    float hue = std::fmod(static_cast<float>(h % 1000u) / 1000.0f * 0.618034f * 7.0f, 1.0f) * 6.0f;
    // Two further hash bits choose between two brightness and two saturation levels, so labels
    // with the same hue can still differ.
    float value = 0.75f + 0.2f * static_cast<float>((h >> 12) % 2u);
    float sat = 0.55f + 0.3f * static_cast<float>((h >> 16) % 2u);
    // Converts hue, saturation and value to RGB: c is the strongest channel, x the second, and m
    // lifts all three. Value 0.95 with saturation 0.85 gives c = 0.8075 and m = 0.1425.
    float c = value * sat, x = c * (1.0f - std::fabs(std::fmod(hue, 2.0f) - 1.0f)), m = value - c;
    float r = 0, g = 0, b = 0;
    switch (static_cast<int>(hue) % 6) {
        case 0:
            r = c, g = x;
            break;
        case 1:
            r = x, g = c;
            break;
        case 2:
            g = c, b = x;
            break;
        case 3:
            g = x, b = c;
            break;
        case 4:
            r = x, b = c;
            break;
        default:
            r = c, b = x;
            break;
    }
    return {r + m, g + m, b + m, 1.0f};
}

// Index in the upper half, generation in the lower: two objects with the same index but different
// generations get different keys.
uint64_t keyOf(const GameObject& o) {
    return (static_cast<uint64_t>(o.id().index) << 32) | o.id().generation;
}

ImU32 imColor(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

}  // namespace

// Held by a shared pointer so that the frame-end hook can keep a weak one and notice when the view
// is gone.
struct CrowdView::State {
    Labeler labeler;
    std::map<std::string, Color> colors;  // setColor's
    std::map<std::string, CrowdRole> roles;
    std::map<std::string, CrowdMotion> motions;
    std::vector<std::pair<std::string, std::function<std::string()>>> figures;
    struct Series {
        std::string name;
        std::function<float()> sample;
        std::deque<float> values;
        std::deque<double> times;  // game seconds of each value
        std::optional<Rect> area;  // where the latest frame plotted it
    };
    std::vector<Series> series;
    float sampleInterval = 0.5f;
    double nextSample = 0.0;

    // counting fills while a frame is drawn and becomes counts when the next one starts, so
    // readers do not see a half-counted frame.
    std::map<std::string, int> counts, counting;
    // This frame's answers per object: its label and what the label means for drawing.
    struct Answer {
        // Stays empty for an object without a label. That answer is cached too, so the labeler is
        // asked once per object and frame.
        std::optional<std::string> label;
        Color color;
        std::optional<CrowdRole> role;
        std::optional<CrowdMotion> motion;
    };
    // Agents point at the answers in this map. An unordered_map keeps its elements in place when
    // it grows, so those pointers hold until the map is cleared.
    std::unordered_map<uint64_t, Answer> labelCache;
    // The labelled renderers of this frame, drawn by the view.
    struct Agent {
        // Borrowed for the current frame; the list is emptied when the next one starts.
        const Renderer* renderer;
        const Answer* answer;
    };
    std::vector<Agent> agents;
    std::unique_ptr<InstancedShapes> shapes;  // null when the context cannot instance: the scene draws all
    StrideClock clock;
    FigureParts parts;
    int drawCalls = 0;
    size_t instances = 0;
    double pace = 1.0;
    bool collapsed = false, collapseChanged = false;

    Vector3 focus{0.0f};
    float distance = 40.0f;
    float pitch = 60.0f;
    bool fitted = false;

    Color colorOf(const std::string& label) const {
        auto it = colors.find(label);
        return it != colors.end() ? it->second : defaultColor(label);
    }
    // The label is moved into the answer last, because the lookups before it still read it.
    Answer answer(std::optional<std::string> label) const {
        Answer a;
        if (!label) return a;
        a.color = colorOf(*label);
        if (auto r = roles.find(*label); r != roles.end()) a.role = r->second;
        if (auto m = motions.find(*label); m != motions.end()) a.motion = m->second;
        a.label = std::move(label);
        return a;
    }
    // Creates the series on first use. The reference points into a vector, so adding another
    // series can invalidate it.
    Series& seriesNamed(const std::string& name) {
        for (Series& s : series)
            if (s.name == name) return s;
        series.push_back({name, {}, {}, {}, {}});
        return series.back();
    }
    // Adds the value with its time, then drops the oldest entries beyond kSeriesLength.
    static void append(Series& s, float v, double time) {
        s.values.push_back(v);
        s.times.push_back(time);
        while (s.values.size() > kSeriesLength) s.values.pop_front(), s.times.pop_front();
    }
};

// The window's hooks capture this and are removed by the destructor. The frame-end hook is not
// removed there, so it captures the weak pointer instead.
CrowdView::CrowdView(Window& window) : window_(window), state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    window_.setCameraProvider([this] {
        // A new frame starts drawing: last frame's counts are complete.
        state_->counts = std::move(state_->counting);
        // A moved-from map has no specified content, so it is cleared before the new count begins.
        state_->counting.clear();
        state_->labelCache.clear();
        state_->agents.clear();
        if (!state_->fitted) fit();
        // Free camera from the frame's input (the window keeps presses on its own panels away from it).
        if (InputState* in = InputState::current()) {
            // Unscaled time keeps the camera moving while the game is paused or slowed, and the
            // 0.25 s cap prevents a leap after a long stall.
            float dt = std::clamp(Engine::current().time().unscaledDeltaTime, 0.0f, 0.25f);
            // Metres covered by one pixel at the focus, for a half view angle of 30 degrees: at
            // distance 40 and height 720 it is 46.19 / 720, about 0.064 m. The lower bound of 1
            // avoids a division by zero.
            float metresPerPixel = state_->distance * 2.0f * std::tan(30.0f * Mathf::Deg2Rad) /
                                   static_cast<float>(std::max(window_.height(), 1));
            if (in->mouseButton(0) || in->mouseButton(1)) {
                glm::vec2 d = in->mouseDelta();
                state_->focus.x -= d.x * metresPerPixel;
                state_->focus.z -= d.y * metresPerPixel;
            }
            // Panning speed grows with the distance: at 40 m it is 32 m per second.
            float pan = state_->distance * 0.8f * dt;
            state_->focus.x += (in->axisRaw("Horizontal")) * pan;
            state_->focus.z += (in->axisRaw("Vertical")) * pan;
            float zoom = in->axisRaw("Mouse ScrollWheel");
            if (in->key(KeyCode::Q)) zoom -= 2.0f * dt;
            if (in->key(KeyCode::E)) zoom += 2.0f * dt;
            // One step multiplies the distance by 0.85, so 40 m becomes 34 m, and a step back
            // gives about 47 m. Q and E make two steps per second.
            if (zoom != 0.0f)
                state_->distance = std::clamp(state_->distance * std::pow(0.85f, zoom), 2.0f, 2000.0f);
        }
        return std::optional<ViewPose>(pose());
    });
    try {
        state_->shapes = std::make_unique<InstancedShapes>();
    } catch (const std::exception&) {
        state_->shapes.reset();  // the scene draws the agents one by one, as capsules or figures
    }
    // Returning nothing leaves the renderer its own colour. Depending on whether instancing works,
    // a labelled one is either tinted here or collected for the overlay.
    window_.setColorOverride([this](const Renderer& r) -> std::optional<Color> {
        State& s = *state_;
        if (!s.labeler) return std::nullopt;
        // A character's "Head" shape: its figure draws the head (and the scene leaves it out too).
        if (drawnByFigure(r)) return Color{0, 0, 0, 0};
        // The nearest labelled object on the way up the hierarchy decides, so the parts of a
        // character share the label of their root unless they have one of their own.
        for (Transform* t = &r.transform(); t; t = t->parent()) {
            const GameObject& o = t->gameObject();
            uint64_t k = keyOf(o);
            auto it = s.labelCache.find(k);
            if (it == s.labelCache.end()) {
                it = s.labelCache.emplace(k, s.answer(s.labeler(o))).first;
                // Runs when the object is first looked up in this frame, so one with three
                // renderers still counts as one.
                if (it->second.label) ++s.counting[*it->second.label];
            }
            if (!it->second.label) continue;
            if (!s.shapes) return it->second.color;
            // The view draws it (instanced); the scene leaves it out.
            s.agents.push_back({&r, &it->second});
            return Color{0, 0, 0, 0};
        }
        return std::nullopt;
    });
    window_.setSceneOverlay([this](const ViewMatrices& view, int, int height) {
        State& s = *state_;
        s.drawCalls = 0;
        s.instances = 0;
        if (!s.shapes) return;
        s.shapes->clear();
        // Figures a few pixels tall are drawn with fewer parts: pixels per metre at unit distance.
        glm::vec3 eye = glm::vec3(glm::inverse(view.view)[3]);
        float pixelsPerMetre = view.projection[1][1] * 0.5f * static_cast<float>(height);
        for (const State::Agent& a : s.agents) {
            const Renderer& r = *a.renderer;
            Color c = a.answer->color;
            c.a = 1.0f;
            // Capsules are drawn as figures; other shapes become a single instanced part further
            // down.
            if (r.shape == MeshShape::Capsule) {
                FigureInfo info = readFigure(r, &s.clock, a.answer->role);
                // A motion set for the label replaces the one readFigure found.
                if (a.answer->motion) info.pose.motion = *a.answer->motion;
                // The lower bound avoids a division by zero when the camera sits on the figure.
                float distance = std::max(glm::length(glm::vec3(r.transform().position()) - eye), 0.1f);
                // With a 60 degree view 720 pixels high, pixelsPerMetre is about 624, so a 1.8 m
                // figure at 40 m is about 28 pixels tall and gets the Reduced detail.
                float pixels = info.pose.height * r.transform().lossyScale().y * pixelsPerMetre / distance;
                if (pixels < 10.0f) {
                    // A speck in an overview: one instance for the whole figure.
                    glm::mat4 m = figureBase(r);
                    float h = info.pose.height;
                    // The token is scaled, turned 90 degrees onto its back or front, then raised
                    // by 0.07 of its height, so that it lies just above the ground: 0.126 m for
                    // 1.8 m.
                    if (info.pose.motion == CrowdMotion::Lying)
                        m = m * glm::rotate(glm::translate(glm::mat4(1.0f), glm::vec3(0, 0.07f * h, 0)),
                                            -0.5f * Mathf::PI, glm::vec3(1, 0, 0));
                    s.shapes->addToken(glm::scale(m, glm::vec3(h)), c);
                    continue;
                }
                info.pose.detail = pixels >= 70.0f   ? FigureDetail::Full
                                   : pixels >= 22.0f ? FigureDetail::Reduced
                                                     : FigureDetail::Token;
                poseFigure(info.kind, info.pose, c, s.parts);
                s.shapes->add(s.parts, figureBase(r));
                continue;
            }
            // The offset is applied in the object's own space, so it turns and scales with the
            // object. Size comes in last and does not stretch the offset.
            glm::mat4 m = glm::translate(r.transform().localToWorldMatrix(), r.offset);
            Vector3 size = r.size;
            PartShape shape = PartShape::Box;
            switch (r.shape) {
                case MeshShape::Sphere:
                    shape = PartShape::Sphere;
                    break;
                case MeshShape::Cylinder:
                    shape = PartShape::Cylinder;
                    break;
                // A plane is drawn as a box 0.01 thick.
                case MeshShape::Plane:
                    size.y = 0.01f;
                    break;
                default:
                    break;
            }
            s.shapes->add(shape, glm::scale(m, size), c);
        }
        s.instances = s.shapes->count();
        s.drawCalls = s.shapes->draw(view);
        // Figures that left (dead and gone, or culled) do not keep their stride for ever.
        double now = Engine::current().time().time;
        // Clears up in frames that fall within the first 0.02 s of a 10 s span of game time: at
        // 20.01 s, strides older than 15.01 s go.
        if (std::fmod(now, 10.0) < 0.02) s.clock.forgetOlderThan(now - 5.0);
    });
    panel_ = window_.addPanel([this] {
        State& s = *state_;
        // Cleared before the early return below, so a collapsed panel reports no plot areas.
        for (State::Series& series : s.series) series.area.reset();
        ImGuiIO& io = ImGui::GetIO();
        float screenH = io.DisplaySize.y;
        if (s.pace < 0.95) {
            // The simulation does not keep up with the wall clock: say so above the field.
            char text[64];
            std::snprintf(text, sizeof text, "simulation at %.1f\u00d7 real time", s.pace);
            ImDrawList& fg = *ImGui::GetForegroundDrawList();
            float size = ImGui::GetFontSize() * 0.8f;
            ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, FLT_MAX, 0.0f, text);
            ImVec2 at((io.DisplaySize.x - extent.x) * 0.5f, 12.0f);
            fg.AddRectFilled(ImVec2(at.x - 10, at.y - 5), ImVec2(at.x + extent.x + 10, at.y + extent.y + 5),
                             IM_COL32(120, 20, 20, 220), 6.0f);
            fg.AddText(ImGui::GetFont(), size, at, IM_COL32(255, 255, 255, 255), text);
        }
        ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(340, 0), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSizeConstraints(ImVec2(200, 0),
                                            ImVec2(io.DisplaySize.x, std::max(screenH - 20.0f, 100.0f)));
        // Applied once and then dropped, so the user can still fold or unfold the panel by hand.
        if (s.collapseChanged) {
            ImGui::SetNextWindowCollapsed(s.collapsed, ImGuiCond_Always);
            s.collapseChanged = false;
        }
        bool open = ImGui::Begin("Hivewalk", nullptr,
                                 ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_AlwaysAutoResize);
        s.collapsed = ImGui::IsWindowCollapsed();
        // Dear ImGui wants End() after Begin() even when Begin() returns false.
        if (!open) {
            ImGui::End();
            return;
        }
        ImGui::SetWindowFontScale(0.55f);
        bool showCounts =
            !s.counts.empty() && ImGui::CollapsingHeader("Population", ImGuiTreeNodeFlags_DefaultOpen);
        for (const auto& [label, n] : s.counts) {
            if (!showCounts) break;
            ImVec2 p = ImGui::GetCursorScreenPos();
            float h = ImGui::GetTextLineHeight();
            ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + h, p.y + h), imColor(s.colorOf(label)));
            // Drawing into the draw list does not move the layout cursor, so the square's room is
            // reserved here.
            ImGui::Dummy(ImVec2(h, h));
            ImGui::SameLine();
            ImGui::Text("%s: %d", label.c_str(), n);
        }
        bool showFigures =
            !s.figures.empty() && ImGui::CollapsingHeader("Status", ImGuiTreeNodeFlags_DefaultOpen);
        for (const auto& [name, fn] : s.figures) {
            if (!showFigures) break;
            // The function is called on each frame the section is open, so it should be cheap; an
            // empty one shows no value.
            std::string v = fn ? fn() : std::string();
            ImGui::Text("%s: %s", name.c_str(), v.c_str());
        }
        ImDrawList& dl = *ImGui::GetWindowDrawList();
        ImU32 axis = IM_COL32(170, 170, 170, 255), text = IM_COL32(210, 210, 210, 255);
        ImU32 line = imColor(seriesColor());
        float small = ImGui::GetFontSize() * 0.85f;
        bool showPlots =
            !s.series.empty() && ImGui::CollapsingHeader("Plots", ImGuiTreeNodeFlags_DefaultOpen);
        for (State::Series& series : s.series) {
            if (!showPlots) break;
            ImGui::Text("%s%s", series.name.c_str(), series.values.empty() ? " (no samples yet)" : "");
            // Plot area with room for the value labels on the left and the time labels below.
            float width = 320.0f, height = 40.0f;
            float left = ImGui::CalcTextSize("-0.000").x * 0.85f, below = small + 2.0f;
            ImVec2 origin = ImGui::GetCursorScreenPos();
            ImGui::Dummy(ImVec2(width, height + below));
            ImVec2 p0(origin.x + left, origin.y), p1(origin.x + width - 4.0f, origin.y + height);
            dl.AddRectFilled(p0, p1, IM_COL32(25, 25, 30, 255));
            dl.AddLine(ImVec2(p0.x, p1.y), p1, axis);
            dl.AddLine(p0, ImVec2(p0.x, p1.y), axis);
            // Screen y runs down here but up in the stored rectangle: on a 720 pixel screen, a
            // plot from y 100 to 140 is stored as 580 to 620.
            series.area = Rect::MinMaxRect(p0.x, screenH - p1.y, p1.x, screenH - p0.y);
            if (series.values.empty()) continue;
            auto [lo, hi] = std::minmax_element(series.values.begin(), series.values.end());
            float vmin = *lo, vmax = *hi;
            if (vmax - vmin < 1e-6f) {
                // A flat series gets a range round its value; one that never went below zero (a
                // count) does not get a negative axis.
                float pad = std::max(std::fabs(vmax) * 0.1f, 0.5f);
                // A constant 20 gets the range 18 to 22. A constant 0 has a pad of 0.5, which
                // would reach below zero, so its range is 0 to 0.5.
                vmin = (vmin >= 0.0f && vmin - pad < 0.0f) ? 0.0f : vmin - pad;
                vmax += pad;
            }
            // Keeps the time span above zero when there is a single sample, since at() divides by
            // it.
            double t0 = series.times.front(), t1 = std::max(series.times.back(), t0 + 1e-6);
            char buf[32];
            std::snprintf(buf, sizeof buf, "%.4g", vmax);
            dl.AddText(ImGui::GetFont(), small, ImVec2(origin.x, p0.y), text, buf);
            std::snprintf(buf, sizeof buf, "%.4g", vmin);
            dl.AddText(ImGui::GetFont(), small, ImVec2(origin.x, p1.y - small), text, buf);
            std::snprintf(buf, sizeof buf, "%.0f s", t0);
            dl.AddText(ImGui::GetFont(), small, ImVec2(p0.x, p1.y + 1.0f), text, buf);
            std::snprintf(buf, sizeof buf, "%.0f s (game time)", t1);
            float tw = ImGui::GetFont()->CalcTextSizeA(small, FLT_MAX, 0.0f, buf).x;
            dl.AddText(ImGui::GetFont(), small, ImVec2(p1.x - tw, p1.y + 1.0f), text, buf);
            // Maps a sample to the screen with a 2 pixel margin inside the frame. The value is
            // subtracted from the lower edge because screen y grows downwards.
            auto at = [&](size_t i) {
                float fx = static_cast<float>((series.times[i] - t0) / (t1 - t0));
                float fy = (series.values[i] - vmin) / (vmax - vmin);
                return ImVec2(p0.x + 2.0f + fx * (p1.x - p0.x - 4.0f),
                              p1.y - 2.0f - fy * (p1.y - p0.y - 4.0f));
            };
            // A line needs two points, so a lone sample is drawn as a dot.
            if (series.values.size() == 1) {
                dl.AddCircleFilled(at(0), 2.5f, line);
                continue;
            }
            for (size_t i = 1; i < series.values.size(); ++i) dl.AddLine(at(i - 1), at(i), line, 2.0f);
        }
        ImGui::End();
    });
    window_.engine().onFrameEnd([weak] {
        auto s = weak.lock();
        if (!s) return;
        double now = Engine::current().time().time;
        // The small tolerance keeps rounding in the clock from pushing a due sample to the next
        // frame.
        if (now + 1e-9 < s->nextSample) return;
        // Counted from now, so a long frame is not followed by catch-up samples: with 0.5 s, a
        // sample at 0.51 makes the next due at 1.01. An interval of 0 or less samples at each
        // frame end.
        s->nextSample = now + std::max(s->sampleInterval, 0.0f);
        for (State::Series& series : s->series)
            if (series.sample) State::append(series, series.sample(), now);
    });
}

CrowdView::~CrowdView() {
    window_.setCameraProvider({});
    window_.setColorOverride({});
    window_.setSceneOverlay({});
    window_.removePanel(panel_);
}

void CrowdView::setLabeler(Labeler labeler) {
    state_->labeler = std::move(labeler);
}
void CrowdView::setColor(const std::string& label, const Color& color) {
    state_->colors[label] = color;
}
Color CrowdView::colorOf(const std::string& label) {
    return state_->colorOf(label);
}
// Using a known name replaces its function and keeps its place in the panel.
void CrowdView::addFigure(const std::string& name, std::function<std::string()> value) {
    for (auto& f : state_->figures)
        if (f.first == name) {
            f.second = std::move(value);
            return;
        }
    state_->figures.emplace_back(name, std::move(value));
}
void CrowdView::addSeries(const std::string& name, std::function<float()> sample) {
    State::Series& s = state_->seriesNamed(name);
    s.sample = std::move(sample);
    s.values.clear();
}
// A series created this way has no sample function, so the frame-end hook passes over it and it
// holds just what is pushed.
void CrowdView::push(const std::string& name, float value) {
    State::append(state_->seriesNamed(name), value, Engine::current().time().time);
}
// Copies the values, oldest first; an unknown name gives an empty list.
std::vector<float> CrowdView::samples(const std::string& name) const {
    for (const State::Series& s : state_->series)
        if (s.name == name) return {s.values.begin(), s.values.end()};
    return {};
}
void CrowdView::setSampleInterval(float seconds) {
    state_->sampleInterval = seconds;
}
// The reference stays valid with the view, but its content changes when the next frame starts
// drawing.
const std::map<std::string, int>& CrowdView::counts() const {
    return state_->counts;
}
// Empty for an unknown name and for a series the latest panel did not plot.
std::optional<Rect> CrowdView::plotArea(const std::string& name) const {
    for (const State::Series& s : state_->series)
        if (s.name == name) return s.area;
    return std::nullopt;
}
Color CrowdView::seriesColor() {
    return {1.0f, 0.78f, 0.25f, 1.0f};
}
int CrowdView::agentDrawCalls() const {
    return state_->drawCalls;
}
size_t CrowdView::agentInstances() const {
    return state_->instances;
}
void CrowdView::setRole(const std::string& label, CrowdRole role) {
    state_->roles[label] = role;
}
void CrowdView::setMotion(const std::string& label, CrowdMotion motion) {
    state_->motions[label] = motion;
}
// A ratio that is not finite counts as real time, 1, and a negative one as 0. Below 0.95 the panel
// shows the slowdown banner.
void CrowdView::setPace(double ratio) {
    state_->pace = std::isfinite(ratio) ? std::max(ratio, 0.0) : 1.0;
}
double CrowdView::pace() const {
    return state_->pace;
}
// Takes effect when the panel is next drawn; until then panelCollapsed() already returns the
// requested value.
void CrowdView::setPanelCollapsed(bool collapsed) {
    state_->collapsed = collapsed;
    state_->collapseChanged = true;
}
bool CrowdView::panelCollapsed() const {
    return state_->collapsed;
}

const std::map<std::string, Color>& CrowdView::labelColors() {
    // Chosen by hand to stay apart from each other (and from the grass): hues for the kinds of action,
    // lightness for their outcomes.
    static const std::map<std::string, Color> table = {
        {"NEPIA", {0.66f, 0.66f, 0.66f, 1}},
        {"MOVE", {0.25f, 0.50f, 0.95f, 1}},
        {"WANDER", {0.60f, 0.82f, 1.00f, 1}},
        {"ATACA", {0.90f, 0.12f, 0.12f, 1}},
        {"ATACA_COOPERA", {1.00f, 0.50f, 0.05f, 1}},
        {"ATACA_COOPERA_WIN", {0.55f, 0.05f, 0.10f, 1}},
        {"ATACA_COOPERA_LOSE", {1.00f, 0.72f, 0.58f, 1}},
        {"ATACA_NAOCOOPERA", {0.80f, 0.30f, 0.50f, 1}},
        {"ATTEMPT_MATE", {1.00f, 0.40f, 0.85f, 1}},
        {"ATTEMPT_MATE_COOPERA", {0.62f, 0.30f, 0.95f, 1}},
        {"ATTEMPT_MATE_NAOCOOPERA", {0.35f, 0.15f, 0.55f, 1}},
        {"REPRODUZ", {0.98f, 0.98f, 0.98f, 1}},
        {"COME_GAJO", {0.45f, 0.26f, 0.10f, 1}},
        {"COME_PRODUTOR", {0.95f, 0.95f, 0.45f, 1}},
        {"ZOMBIE", {0.00f, 0.50f, 0.45f, 1}},
        {"MORTO", {0.10f, 0.10f, 0.10f, 1}},
        {"INITIALIZE", {0.55f, 0.52f, 0.30f, 1}},
        {"worker", {0.95f, 0.72f, 0.05f, 1}},
        {"follower", {0.10f, 0.90f, 0.90f, 1}},
    };
    return table;
}

// A label missing from the table still gets a repeatable colour from its name.
Color CrowdView::defaultColor(const std::string& label) {
    const auto& table = labelColors();
    auto it = table.find(label);
    return it != table.end() ? it->second : colourFromName(label);
}

// Marks the view as fitted before looking at the scene, so with no bounds the default view stays
// and the camera provider does not try again.
void CrowdView::fit() {
    state_->fitted = true;
    auto b = sceneBounds();
    if (!b) return;
    Vector3 size = b->max - b->min;
    state_->focus = Vector3((b->min.x + b->max.x) * 0.5f, b->min.y, (b->min.z + b->max.z) * 0.5f);
    // The wider ground side sets the distance: 100 m gives 115 m.
    state_->distance = std::clamp(std::max(size.x, size.z) * 1.1f + 5.0f, 2.0f, 2000.0f);
}

// Counts as fitted, so the first frame does not replace this view. Values that are not finite fall
// back to 40 m and 60 degrees before the limits apply.
void CrowdView::setView(const Vector3& focus, float distance, float pitch) {
    state_->fitted = true;
    state_->focus = focus;
    state_->distance = std::clamp(std::isfinite(distance) ? distance : 40.0f, 2.0f, 2000.0f);
    state_->pitch = std::clamp(std::isfinite(pitch) ? pitch : 60.0f, 10.0f, 90.0f);
}

Vector3 CrowdView::focus() const {
    return state_->focus;
}
float CrowdView::distance() const {
    return state_->distance;
}

ViewPose CrowdView::pose() const {
    float p = state_->pitch * Mathf::Deg2Rad;
    Vector3 dir(0.0f, -std::sin(p), std::cos(p));
    ViewPose v;
    // Straight down has no horizon to keep level: +z is then the top of the screen.
    v.rotation = state_->pitch > 89.5f ? LookRotation(dir, Vec3::forward) : LookRotation(dir, Vec3::up);
    // Steps back from the focus against the view direction: at pitch 60 and distance 40 the camera
    // is about 34.6 m above the focus and 20 m towards -z.
    v.position = state_->focus - dir * state_->distance;
    // The far plane moves out with the camera: 500 m at distance 40, 800 m at 200.
    v.farClip = std::max(500.0f, state_->distance * 4.0f);
    return v;
}

}  // namespace hp::render
