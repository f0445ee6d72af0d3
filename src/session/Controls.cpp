/*
 * Small independent behaviours driven by input, the clock or event calls, which act on their own
 * object, a scene or the time scale. The largest, charactermove, keeps a strict order within a
 * frame: test the ground, set the velocity, turn, refresh the run flag, then strafe and jump. It
 * stores walk and run in the animator and reads them back for the later steps. The camera classes
 * turn, step or glide a transform.
 */
#include "session/Controls.h"

#include <cmath>

#include "platform/anim/Animation.h"
#include "platform/anim/Animator.h"
#include "platform/app/Application.h"
#include "platform/app/Log.h"
#include "platform/core/Engine.h"
#include "platform/core/GameObject.h"
#include "platform/core/Reflect.h"
#include "platform/core/Transform.h"
#include "platform/input/Input.h"
#include "platform/physics/Physics.h"
#include "platform/scene/SceneManager.h"
#include "platform/time/Random.h"
#include "platform/time/Time.h"

using namespace hp;

void charactermove::Start() {
    anim = GetComponent<Animator>();
    rigid = GetComponent<Rigidbody>();
    trans = transform();
    jumpforce = 100.0f;
}

void charactermove::Update() {
    if (!trans) return;
    Transform& t = *trans;
    float dt = Time::deltaTime();
    if (anim) anim->SetInteger("idle", Random::range(0, 1200));
    // Probe points around the feet, in world axes, so they do not turn with the character. Each
    // ray starts 0.05 above the object's position and is 0.1 long, so it reaches 0.05 below it.
    // One hit is enough, which keeps the character grounded at a ledge.
    static const Vector3 offsets[4] = {
        {0.1f, 0.05f, 0.1f}, {0.075f, 0.05f, -0.02f}, {-0.1f, 0.05f, 0.08f}, {-0.1f, 0.05f, -0.05f}};
    gr = false;
    for (const Vector3& o : offsets) {
        if (Physics::Raycast(t.position() + o, Vec3::down, 0.1f)) {
            gr = true;
            break;
        }
    }
    if (anim) anim->SetBool("grounded", gr);
    float walk = Input::GetAxisRaw("Vertical");
    if (anim) anim->SetFloat("walk", walk);
    // Still the flag written in the previous frame, because SetBool comes further down; walking
    // therefore picks up a change of the shift key one frame later than strafing and jumping do.
    // Without an animator it is false.
    bool run = anim && anim->GetBool("run");
    auto setVelocity = [&](const Vector3& v) {
        if (rigid) rigid->setVelocity(v);
    };
    // The whole velocity is replaced, the vertical part included, and only on the ground, so a
    // character in the air keeps its momentum. S is handled after W and wins when both are held.
    if (Input::GetKey(KeyCode::W) && gr) setVelocity(t.forward() * (run ? 2.0f : 0.625f));
    if (Input::GetKey(KeyCode::S) && gr) setVelocity(t.forward() * (run ? -1.5f : -0.625f));
    if (anim) anim->SetFloat("turn", Input::GetAxisRaw("Horizontal"));
    if (Input::GetKey(KeyCode::A)) t.Rotate(Vec3::up, -90.0f * dt, Space::Self);
    if (Input::GetKey(KeyCode::D)) t.Rotate(Vec3::up, 90.0f * dt, Space::Self);
    if (anim) anim->SetBool("run", Input::GetKey(KeyCode::LeftShift));
    run = anim && anim->GetBool("run");
    // Strafing needs exactly zero here, so the sideways velocity does not replace a forward or
    // backward one set above.
    float walkNow = anim ? anim->GetFloat("walk") : walk;
    if (Input::GetKey(KeyCode::E) || Input::GetKey(KeyCode::Q)) {
        if (Input::GetKey(KeyCode::E) && gr && walkNow == 0.0f) {
            if (anim) anim->SetFloat("strafe", run ? 2.0f : 1.0f);
            setVelocity(t.right() * (run ? 1.2f : 0.625f));
        }
        if (Input::GetKey(KeyCode::Q) && gr && walkNow == 0.0f) {
            if (anim) anim->SetFloat("strafe", run ? -2.0f : -1.0f);
            setVelocity(t.right() * (run ? -1.2f : -0.625f));
        }
    } else if (anim) {
        anim->SetFloat("strafe", 0.0f);
    }
    if (Input::GetKeyDown(KeyCode::Space) && gr) {
        // Standing still and walking backwards share the upright jump: with jumpforce 100 the push
        // is 110 straight up.
        if (walkNow <= 0.0f) {
            if (anim) anim->Play("TK_IP_jump");
            if (rigid) rigid->AddForce(Vec3::up * jumpforce * 1.1f, ForceMode::Acceleration);
        } else {
            if (anim) anim->Play("TK_IP_runjump");
            // With jumpforce 100, a running jump pushes 100 forward and 200 up, a walking one 45
            // forward and 135 up.
            Vector3 push = run ? (t.forward() + Vector3(0, 2, 0)) * jumpforce
                               : (t.forward() + Vector3(0, 3, 0)) * jumpforce * 0.45f;
            if (rigid) rigid->AddForce(push, ForceMode::Acceleration);
        }
    }
}

void camerarotate::Update() {
    float dt = Time::deltaTime();
    // The signs are opposite to those in charactermove: A turns this object by +90 degrees per
    // second and the character by -90.
    if (Input::GetKey(KeyCode::A)) transform().Rotate(Vec3::up, 90.0f * dt, Space::Self);
    if (Input::GetKey(KeyCode::D)) transform().Rotate(Vec3::up, -90.0f * dt, Space::Self);
    float mx = Input::GetAxis("Mouse X");
    // Only the direction of the pointer motion counts; a fast and a slow swipe both turn at 90
    // degrees per second.
    if (mx > 0.0f) transform().Rotate(Vec3::up, 90.0f * dt, Space::Self);
    if (mx < 0.0f) transform().Rotate(Vec3::up, -90.0f * dt, Space::Self);
}

void camerazoom::Update() {
    float s = Input::GetAxis("Mouse ScrollWheel");
    // A fixed step of 0.25 for each frame with scroll input, whatever the amount scrolled or the
    // frame time.
    if (s > 0.0f) transform().Translate(Vec3::forward * 0.25f, Space::Self);
    if (s < 0.0f) transform().Translate(Vec3::forward * -0.25f, Space::Self);
}

void camera_movment_object::ViewChanger(int View) {
    // Checked while still signed, since a negative value cast to size_t would become a huge index.
    // On failure the previous view stays in force.
    if (View < 0 || View >= static_cast<int>(views.size())) {
        log::Error("camera_movment_object: no view {} ({} views)", View, views.size());
        return;
    }
    CurrentView = views[static_cast<size_t>(View)];
}

void camera_movment_object::LateUpdate() {
    if (!CurrentView) return;
    // The share of the remaining way covered this frame: a speed of 2 and a frame of 0.02 s give
    // 0.04. The glide slows down as it nears the view.
    float f = Time::deltaTime() * transitionSpeed;
    Transform& t = transform();
    t.setPosition(Lerp(t.position(), CurrentView->position(), f));
    Vector3 from = t.eulerAngles();
    Vector3 to = CurrentView->eulerAngles();
    // Goes the short way round: from 350 to 10 degrees the difference is +20, so half way is 360
    // rather than 180. The clamp prevents overshoot after a long frame.
    auto lerpAngle = [&](float a, float b) { return a + Mathf::DeltaAngle(a, b) * Mathf::Clamp01(f); };
    t.setEulerAngles({lerpAngle(from.x, to.x), lerpAngle(from.y, to.y), lerpAngle(from.z, to.z)});
}

void LevitateObject::Start() {
    Vector3 p = transform().position();
    StartXTransform = p.x;
    StartYTransform = p.y;
    StartZTransform = p.z;
}

void LevitateObject::Update() {
    // The position is computed from the stored start, not from the last frame, so errors do not
    // build up, but any move made by other code is overwritten. The axes share one sine, so the
    // prop swings along a straight line.
    float s = std::sin(MovementSpeed * Time::time());
    transform().setPosition({StartXTransform + s * MaxXAxisMovement, StartYTransform + s * MaxYAxisMovement,
                             StartZTransform + s * MaxZAxisMovement});
}

void PlayCeilingFanAnimation::Start() {
    if (!TurnFanOn) return;
    if (auto* clips = GetComponent<Animation>()) clips->Play("CeilingFanRotate");
}

void MenuButton::ButtonClick() {
    SceneManager::LoadScene(SceneName, LoadSceneMode::Single);
}

void MenuButton::Update() {
    if (Input::GetKey(KeyCode::Escape)) Application::Quit();
}

void SceneExit::Update() {
    if (!Input::GetKey(KeyCode::Escape)) return;
    // "SchoolSceneMenu" is not part of this build: leaving goes to the main menu instead.
    bool known = Engine::current().scenes().buildIndexOf("SchoolSceneMenu") >= 0;
    SceneManager::LoadScene(known ? "SchoolSceneMenu" : "MainMenu", LoadSceneMode::Single);
}

void PanelControls::StopTime() {
    // Scaled waits stand still until the scale is set again, as ActivityManager does when it
    // collects its activities.
    Time::setTimeScale(0.0f);
}
void PanelControls::StopControls() {}

void Name::Exe(const std::string&, const std::string&) {
    if (m) m->SetActive(true);
}

// No fields are listed: the speeds are constants in Update, and Start sets the jump force.
HP_REFLECT(charactermove);
HP_REFLECT(camerarotate);
HP_REFLECT(camerazoom);
HP_REFLECT(camera_movment_object)
    .field("views", &camera_movment_object::views)
    .field("transitionSpeed", &camera_movment_object::transitionSpeed)
    .field("CurrentView", &camera_movment_object::CurrentView)
    .op("ViewChanger", &camera_movment_object::ViewChanger);
HP_REFLECT(LevitateObject)
    .field("MovementSpeed", &LevitateObject::MovementSpeed)
    .field("MaxXAxisMovement", &LevitateObject::MaxXAxisMovement)
    .field("MaxYAxisMovement", &LevitateObject::MaxYAxisMovement)
    .field("MaxZAxisMovement", &LevitateObject::MaxZAxisMovement);
HP_REFLECT(PlayCeilingFanAnimation).field("TurnFanOn", &PlayCeilingFanAnimation::TurnFanOn);
HP_REFLECT(MenuButton).field("SceneName", &MenuButton::SceneName).op("ButtonClick", &MenuButton::ButtonClick);
HP_REFLECT(SceneExit);
HP_REFLECT(PanelControls)
    .op("StopTime", &PanelControls::StopTime)
    .op("StopControls", &PanelControls::StopControls);
HP_REFLECT(CharacterInfo)
    .field("CharacterType", &CharacterInfo::CharacterType)
    .field("Name", &CharacterInfo::Name)
    .field("Description", &CharacterInfo::Description);
HP_REFLECT(Name).field("m", &Name::m);
