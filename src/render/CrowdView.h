#pragma once
// CrowdView: the window's crowd mode (the Hivewalk sandbox). It shows the world from above with a free
// camera, draws every agent as a figure (render/Figure.h) dressed in the colour of a label the program
// gives, and adds a collapsible ImGui panel with the labels' population counts, named status figures and
// live plots of named time series.
//
// Use (a few lines in a program that already has an engine and a scene):
//
//     auto window = hp::render::Window::open(engine, {.title = "Hivewalk"});
//     hp::render::CrowdView view(*window);
//     view.setLabeler([](const hp::GameObject& o) -> std::optional<std::string> {
//         auto* c = o.GetComponent<GajoCitizen>();
//         return c ? std::optional<std::string>(stateName(c->state)) : std::nullopt;
//     });
//     view.setColor("MORTO", {0.2f, 0.2f, 0.2f, 1.0f});        // optional; see Colours
//     view.addFigure("Citizens", [] { return std::to_string(countCitizens()); });
//     view.addSeries("Shannon", [] { return shannonIndex(); });
//     window->run();
//
// Agents: for every drawn Renderer, the labeler is asked about the renderer's object and then each of
// its ancestors in turn; the first label found colours the renderer (so a body child of an agent takes
// the agent's colour). Shapes with no label keep their own colour and are drawn by the scene. Labelled
// shapes are drawn by the view, instanced: a Capsule becomes a posed figure (its kind and pose read as
// readFigure does, the crowd role and motion a label may force, see setRole/setMotion), other shapes
// are drawn as they are; all of them go out in one draw call per unit shape. Labels are counted once per
// labelled object (per agent, not per body part) in each drawn frame.
//
// Colours: setColor wins; otherwise the fixed table labelColors() (the sandbox's actions and life
// states, workers, followers); otherwise a colour made from the label's name alone. So a label has the
// same colour in every run, whatever order the labels show up in.
//
// Pace: the program says how fast its simulation runs against the wall clock (setPace); below 0.95 the
// view says so at the top of the picture ("simulation at 0.4× real time").
//
// Camera: looks down at `pitch` degrees (default 60) onto a focus point on the ground at a distance.
// Drag with the left or right mouse button to pan, the wheel to zoom, W A S D / arrow keys pan too, Q/E
// zoom. The first drawn frame frames every drawn shape (fit()).
//
// Series: each series is sampled every `sampleInterval` seconds of game time (default 0.5 s) at the end
// of an engine frame, keeping the latest `kSeriesLength` samples with their game time. Each is plotted
// against game time, the value axis labelled with its range and the time axis with its first and last
// second. Figures are read every drawn frame. The panel collapses from its title bar (or
// setPanelCollapsed, which a program can bind to a key).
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
#include "platform/ui/UiTypes.h"
#include "render/Figure.h"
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
    /// The colour of a label (instead of the table's or the name's).
    void setColor(const std::string& label, const Color& color);
    /// The colour a label is drawn with.
    Color colorOf(const std::string& label);
    /// The fixed colours of the sandbox's labels: the actions, "ZOMBIE", "MORTO", "INITIALIZE",
    /// "worker" and "follower".
    static const std::map<std::string, Color>& labelColors();
    /// The colour of a label without a setColor: the table's, else one made from its name.
    static Color defaultColor(const std::string& label);
    /// Figures of agents with this label are dressed as this crowd role.
    void setRole(const std::string& label, CrowdRole role);
    /// Figures of agents with this label take this motion whatever their controller plays.
    void setMotion(const std::string& label, CrowdMotion motion);

    /// The simulation's game seconds per wall-clock second, as the program measures it (1 = keeps up).
    void setPace(double ratio);
    double pace() const;
    void setPanelCollapsed(bool collapsed);
    bool panelCollapsed() const;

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
    /// Where the latest drawn frame plotted a series (window pixels, origin bottom-left); nullopt when it
    /// was not drawn (unknown, or the panel collapsed).
    std::optional<Rect> plotArea(const std::string& name) const;
    /// The colour series lines are drawn with.
    static Color seriesColor();
    /// Draw calls and shape instances the latest frame spent on the agents.
    int agentDrawCalls() const;
    size_t agentInstances() const;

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
