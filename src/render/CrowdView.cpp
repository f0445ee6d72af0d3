#include "render/CrowdView.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/scene/Visual.h"
#include "render/Window.h"

namespace hp::render {

namespace {

// Distinct, readable colours for labels without one of their own.
const Color kPalette[] = {
    {0.90f, 0.30f, 0.25f, 1}, {0.25f, 0.55f, 0.90f, 1}, {0.30f, 0.75f, 0.35f, 1}, {0.95f, 0.75f, 0.20f, 1},
    {0.65f, 0.40f, 0.85f, 1}, {0.20f, 0.80f, 0.80f, 1}, {0.95f, 0.50f, 0.75f, 1}, {0.55f, 0.40f, 0.25f, 1},
    {0.60f, 0.60f, 0.60f, 1}, {0.10f, 0.35f, 0.20f, 1},
};

uint64_t keyOf(const GameObject& o) {
    return (static_cast<uint64_t>(o.id().index) << 32) | o.id().generation;
}

ImU32 imColor(const Color& c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r, c.g, c.b, c.a));
}

}  // namespace

struct CrowdView::State {
    Labeler labeler;
    std::map<std::string, Color> colors;
    size_t nextPalette = 0;
    std::vector<std::pair<std::string, std::function<std::string()>>> figures;
    struct Series {
        std::string name;
        std::function<float()> sample;
        std::deque<float> values;
    };
    std::vector<Series> series;
    float sampleInterval = 0.5f;
    double nextSample = 0.0;

    std::map<std::string, int> counts, counting;
    std::unordered_map<uint64_t, std::optional<std::string>> labelCache;  // this frame's answers

    Vector3 focus{0.0f};
    float distance = 40.0f;
    float pitch = 60.0f;
    bool fitted = false;

    Color colorOf(const std::string& label) {
        auto it = colors.find(label);
        if (it != colors.end()) return it->second;
        Color c = kPalette[nextPalette++ % std::size(kPalette)];
        colors[label] = c;
        return c;
    }
    Series& seriesNamed(const std::string& name) {
        for (Series& s : series)
            if (s.name == name) return s;
        series.push_back({name, {}, {}});
        return series.back();
    }
    static void append(Series& s, float v) {
        s.values.push_back(v);
        while (s.values.size() > kSeriesLength) s.values.pop_front();
    }
};

CrowdView::CrowdView(Window& window) : window_(window), state_(std::make_shared<State>()) {
    std::weak_ptr<State> weak = state_;
    window_.setCameraProvider([this] {
        // A new frame starts drawing: last frame's counts are complete.
        state_->counts = std::move(state_->counting);
        state_->counting.clear();
        state_->labelCache.clear();
        if (!state_->fitted) fit();
        // Free camera from the frame's input (the window keeps presses on its own panels away from it).
        if (InputState* in = InputState::current()) {
            float dt = std::clamp(Engine::current().time().unscaledDeltaTime, 0.0f, 0.25f);
            float metresPerPixel = state_->distance * 2.0f * std::tan(30.0f * Mathf::Deg2Rad) /
                                   static_cast<float>(std::max(window_.height(), 1));
            if (in->mouseButton(0) || in->mouseButton(1)) {
                glm::vec2 d = in->mouseDelta();
                state_->focus.x -= d.x * metresPerPixel;
                state_->focus.z -= d.y * metresPerPixel;
            }
            float pan = state_->distance * 0.8f * dt;
            state_->focus.x += (in->axisRaw("Horizontal")) * pan;
            state_->focus.z += (in->axisRaw("Vertical")) * pan;
            float zoom = in->axisRaw("Mouse ScrollWheel");
            if (in->key(KeyCode::Q)) zoom -= 2.0f * dt;
            if (in->key(KeyCode::E)) zoom += 2.0f * dt;
            if (zoom != 0.0f)
                state_->distance = std::clamp(state_->distance * std::pow(0.85f, zoom), 2.0f, 2000.0f);
        }
        return std::optional<ViewPose>(pose());
    });
    window_.setColorOverride([this](const Renderer& r) -> std::optional<Color> {
        State& s = *state_;
        if (!s.labeler) return std::nullopt;
        for (Transform* t = &r.transform(); t; t = t->parent()) {
            const GameObject& o = t->gameObject();
            uint64_t k = keyOf(o);
            auto it = s.labelCache.find(k);
            if (it == s.labelCache.end()) {
                it = s.labelCache.emplace(k, s.labeler(o)).first;
                if (it->second) ++s.counting[*it->second];
            }
            if (it->second) return s.colorOf(*it->second);
        }
        return std::nullopt;
    });
    panel_ = window_.addPanel([this] {
        State& s = *state_;
        ImGui::SetNextWindowPos(ImVec2(10, 10), ImGuiCond_FirstUseEver);
        ImGui::SetNextWindowSize(ImVec2(380, 0), ImGuiCond_FirstUseEver);
        ImGui::Begin("Hivewalk", nullptr, ImGuiWindowFlags_NoSavedSettings);
        ImGui::SetWindowFontScale(0.55f);
        for (const auto& [label, n] : s.counts) {
            ImVec2 p = ImGui::GetCursorScreenPos();
            float h = ImGui::GetTextLineHeight();
            ImGui::GetWindowDrawList()->AddRectFilled(p, ImVec2(p.x + h, p.y + h), imColor(s.colorOf(label)));
            ImGui::Dummy(ImVec2(h, h));
            ImGui::SameLine();
            ImGui::Text("%s: %d", label.c_str(), n);
        }
        if (!s.counts.empty() && (!s.figures.empty() || !s.series.empty())) ImGui::Separator();
        for (const auto& [name, fn] : s.figures) {
            std::string v = fn ? fn() : std::string();
            ImGui::Text("%s: %s", name.c_str(), v.c_str());
        }
        for (const State::Series& series : s.series) {
            std::vector<float> v(series.values.begin(), series.values.end());
            std::string overlay = v.empty() ? std::string("no samples") : std::to_string(v.back());
            ImGui::TextUnformatted(series.name.c_str());
            ImGui::PlotLines(("##" + series.name).c_str(), v.data(), static_cast<int>(v.size()), 0,
                             overlay.c_str(), FLT_MAX, FLT_MAX, ImVec2(-1, 60));
        }
        ImGui::End();
    });
    window_.engine().onFrameEnd([weak] {
        auto s = weak.lock();
        if (!s) return;
        double now = Engine::current().time().time;
        if (now + 1e-9 < s->nextSample) return;
        s->nextSample = now + std::max(s->sampleInterval, 0.0f);
        for (State::Series& series : s->series)
            if (series.sample) State::append(series, series.sample());
    });
}

CrowdView::~CrowdView() {
    window_.setCameraProvider({});
    window_.setColorOverride({});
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
void CrowdView::push(const std::string& name, float value) {
    State::append(state_->seriesNamed(name), value);
}
std::vector<float> CrowdView::samples(const std::string& name) const {
    for (const State::Series& s : state_->series)
        if (s.name == name) return {s.values.begin(), s.values.end()};
    return {};
}
void CrowdView::setSampleInterval(float seconds) {
    state_->sampleInterval = seconds;
}
const std::map<std::string, int>& CrowdView::counts() const {
    return state_->counts;
}

void CrowdView::fit() {
    state_->fitted = true;
    auto b = sceneBounds();
    if (!b) return;
    Vector3 size = b->max - b->min;
    state_->focus = Vector3((b->min.x + b->max.x) * 0.5f, b->min.y, (b->min.z + b->max.z) * 0.5f);
    state_->distance = std::clamp(std::max(size.x, size.z) * 1.1f + 5.0f, 2.0f, 2000.0f);
}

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
    v.position = state_->focus - dir * state_->distance;
    v.farClip = std::max(500.0f, state_->distance * 4.0f);
    return v;
}

}  // namespace hp::render
