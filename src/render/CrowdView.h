#pragma once
// CrowdView: the window's crowd mode (the Hivewalk sandbox). It shows the world from above with a free
// camera, colours every agent by a label the program gives, and adds an ImGui panel with the labels'
// population counts, named status figures and live plots of named time series.
//
// Use (a few lines in a program that already has an engine and a scene):
//
//     auto window = hp::render::Window::open(engine, {.title = "Hivewalk"});
//     hp::render::CrowdView view(*window);
//     view.setLabeler([](const hp::GameObject& o) -> std::optional<std::string> {
//         auto* c = o.GetComponent<GajoCitizen>();
//         return c ? std::optional<std::string>(stateName(c->state)) : std::nullopt;
//     });
//     view.setColor("MORTO", {0.2f, 0.2f, 0.2f, 1.0f});        // optional; others get palette colours
//     view.addFigure("Citizens", [] { return std::to_string(countCitizens()); });
//     view.addSeries("Shannon", [] { return shannonIndex(); });
//     window->run();
//
// Agents: for every drawn Renderer, the labeler is asked about the renderer's object and then each of
// its ancestors in turn; the first label found colours the renderer (so a body child of an agent takes
// the agent's colour). Shapes with no label keep their own colour. Labels are counted once per labelled
// object (per agent, not per body part) in each drawn frame.
//
// Camera: looks down at `pitch` degrees (default 60) onto a focus point on the ground at a distance.
// Drag with the left or right mouse button to pan, the wheel to zoom, W A S D / arrow keys pan too, Q/E
// zoom. The first drawn frame frames every drawn shape (fit()).
//
// Series: each series is sampled every `sampleInterval` seconds of game time (default 0.5 s) at the end
// of an engine frame, keeping the latest `kSeriesLength` samples. Figures are read every drawn frame.
//
// Lifetime: the view installs itself on the window (camera, colours, panel) and takes that back when
// destroyed; it must not outlive the window.

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/Math.h"
#include "render/SceneRenderer.h"

namespace hp {
class GameObject;
}

namespace hp::render {

class Window;

class CrowdView {
public:
    /// Samples kept per series.
    static constexpr size_t kSeriesLength = 600;

    using Labeler = std::function<std::optional<std::string>(const GameObject&)>;

    explicit CrowdView(Window& window);
    ~CrowdView();
    CrowdView(const CrowdView&) = delete;
    CrowdView& operator=(const CrowdView&) = delete;

    /// The function that names an object's label (nullopt: not an agent). Replaces the previous one.
    void setLabeler(Labeler labeler);
    /// The colour of a label (otherwise labels get palette colours in the order they are first seen).
    void setColor(const std::string& label, const Color& color);
    /// The colour a label is drawn with (assigning the next palette colour on first use).
    Color colorOf(const std::string& label);

    /// A named figure shown in the panel, read every drawn frame (added in call order; the same name
    /// replaces the earlier one).
    void addFigure(const std::string& name, std::function<std::string()> value);
    /// A named time series plotted in the panel (the same name replaces the earlier one and its
    /// samples).
    void addSeries(const std::string& name, std::function<float()> sample);
    /// Appends a sample to a series by hand (creating a series without a sampler when needed).
    void push(const std::string& name, float value);
    /// The samples kept for a series, oldest first (empty for unknown names).
    std::vector<float> samples(const std::string& name) const;
    /// Game seconds between samples (values <= 0 sample every frame).
    void setSampleInterval(float seconds);

    /// Objects per label in the latest drawn frame.
    const std::map<std::string, int>& counts() const;

    // ---- camera ----
    /// Points the camera at every drawn shape.
    void fit();
    /// Focus point on the ground (world metres), distance from it (metres, 2..2000), pitch (degrees
    /// down from the horizon, 10..90).
    void setView(const Vector3& focus, float distance, float pitch = 60.0f);
    Vector3 focus() const;
    float distance() const;
    /// The pose the window draws from.
    ViewPose pose() const;

private:
    struct State;
    Window& window_;
    std::shared_ptr<State> state_;
    int panel_ = 0;
};

}  // namespace hp::render
