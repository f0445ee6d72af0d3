/*
 * Builds simple people out of boxes, cylinders and spheres, and reads from the scene how they
 * stand and move. readFigure turns a renderer, its ancestors and their Animator into a kind, a
 * pose and a key; poseFigure hands the pose to the function for that kind, which picks
 * proportions, colours and joint angles, lets body() chain them into part matrices, and hangs
 * extras on the frames it returns. Parts are in figure space, with the feet at the origin, y up
 * and the face towards +z; figureBase gives the matrix from there to the world. StrideClock holds
 * the walking phase between calls, so reading with a clock changes state.
 */
#include "render/Figure.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include <glm/gtc/matrix_transform.hpp>

#include "platform/anim/Animator.h"
#include "platform/core/GameObject.h"
#include "platform/core/Layers.h"
#include "platform/core/Transform.h"
#include "platform/nav/ThirdPersonCharacter.h"
#include "platform/scene/Visual.h"
#include "platform/time/Time.h"

namespace hp::render {

namespace {

constexpr float kTau = 6.2831853f;

glm::mat4 T(float x, float y, float z) {
    return glm::translate(glm::mat4(1.0f), glm::vec3(x, y, z));
}
glm::mat4 S(float x, float y, float z) {
    return glm::scale(glm::mat4(1.0f), glm::vec3(x, y, z));
}
// Swings a limb hanging down (-y) forward (+z) by `a` radians (negative: backward).
glm::mat4 fwd(float a) {
    // The sign is turned because a positive rotation about +x carries a point on -y towards -z,
    // while a swinging limb has to go to +z.
    return glm::rotate(glm::mat4(1.0f), -a, glm::vec3(1, 0, 0));
}
// Turns about the figure's forward axis (a positive angle lifts a left limb out to the side).
glm::mat4 roll(float a) {
    return glm::rotate(glm::mat4(1.0f), a, glm::vec3(0, 0, 1));
}

Color shade(const Color& c, float k) {
    return {std::min(c.r * k, 1.0f), std::min(c.g * k, 1.0f), std::min(c.b * k, 1.0f), c.a};
}
Color withAlpha(Color c, float a) {
    c.a = a;
    return c;
}

// poseStudent takes entry 0 and poseTeacher entry 1 directly, and poseCitizen picks by index
// modulo the table's size, so reordering this table recolours pupils and teachers while adding
// entries reshuffles the crowd.
const Color kSkins[] = {{0.96f, 0.80f, 0.64f, 1},
                        {0.87f, 0.66f, 0.49f, 1},
                        {0.70f, 0.50f, 0.34f, 1},
                        {0.47f, 0.32f, 0.22f, 1},
                        {0.99f, 0.86f, 0.74f, 1}};
const Color kHair[] = {{0.22f, 0.14f, 0.08f, 1},
                       {0.08f, 0.07f, 0.06f, 1},
                       {0.62f, 0.42f, 0.18f, 1},
                       {0.85f, 0.72f, 0.45f, 1},
                       {0.45f, 0.28f, 0.15f, 1}};
const Color kTrousers[] = {{0.22f, 0.26f, 0.40f, 1},
                           {0.30f, 0.27f, 0.24f, 1},
                           {0.18f, 0.18f, 0.20f, 1},
                           {0.42f, 0.36f, 0.28f, 1},
                           {0.28f, 0.34f, 0.26f, 1}};

// Proportions of a body as fractions of its height.
struct Build {
    float hip = 0.50f;       // hip joint height
    // The detailed torso is as long as shoulder minus hip minus 0.05, so this has to stay above
    // hip + 0.05 or the box gets a negative length. The defaults leave 0.26 of the height.
    float shoulder = 0.81f;  // top of the torso
    float head = 0.14f;      // head diameter
    float torsoW = 0.24f, torsoD = 0.13f;
    float pelvisW = 0.19f;
    // Arms use this as it is; legs are thicker, 1.15 times in the detailed body and 1.3 times in
    // the token.
    float limb = 0.062f;  // arm and leg thickness
    float upperArm = 0.18f, foreArm = 0.16f;
};

// The colours of a figure.
struct Look {
    Color top, sleeve, trousers, skin, hair, shoes;
    // Replaces the alpha of the colours above when body() emits its parts, so one value fades the
    // whole body.
    float alpha = 1.0f;
};

// Where the body's joints are once posed: the attachment points for the kind's extras.
struct Frames {
    // These carry no part sizes, so further offsets can be chained onto them in metres. `chest`
    // sits at the top of the torso, not its middle, which is why things worn on the torso use
    // negative y; `head` is the head's centre.
    glm::mat4 root, hip, chest, head;
    float headRadius = 0.0f;
};

// Joint angles (radians) a motion sets before the body is built.
struct Joints {
    float lean = 0.0f;        // torso forward
    float side = 0.0f;        // torso toward the turn
    float crouch = 0.0f;      // how far the hips drop, 0..1
    // In the paired arrays index 0 drives the limb placed at negative x and index 1 the one at
    // positive x.
    float legSwing[2] = {};   // thighs forward (left, right)
    float knee[2] = {};       // extra knee bend
    float legSpread = 0.0f;   // feet apart
    float armSwing[2] = {};   // upper arms forward
    float armSpread[2] = {};  // upper arms out to the side
    float elbow[2] = {};      // forearms bent forward
    float bob = 0.0f;         // body up/down, metres
    float headNod = 0.0f;
};

// Adds one moment of the stride to `j`, so angles set before the call are kept and angles assigned
// after it win. One phase unit is a full cycle of two steps. At phase 0.25 the sine is 1: leg 0 is
// fully forward, leg 1 fully back, and both knees are straight.
void walkJoints(Joints& j, const FigurePose& p, float h) {
    // The swing grows with speed relative to body height and stops at 0.65 radian. At height 1.7
    // m, 1.4 m/s gives 0.476, while 3.2 m/s would give 1.09 and is held at 0.65. The 0.3 floor
    // keeps a tiny height from blowing up the division.
    float amp = std::clamp(0.34f * p.speed * 1.7f / std::max(h, 0.3f), 0.0f, 0.65f);
    // Standing still leaves the joints untouched, including the slight elbow bend added below.
    if (amp <= 0.0f) return;
    float a = kTau * p.phase;
    float s = std::sin(a), c = std::cos(a);
    j.legSwing[0] += amp * s;
    j.legSwing[1] -= amp * s;
    // The cosine is positive while leg 0 travels forward, so its knee folds during that half of
    // the cycle and stays straight while the leg pushes back. Leg 1 takes the other half.
    j.knee[0] += 1.3f * amp * std::max(0.0f, c);
    j.knee[1] += 1.3f * amp * std::max(0.0f, -c);
    // Arms go against the leg on their own side, which pairs each arm with the opposite leg.
    j.armSwing[0] -= 0.8f * amp * s;
    j.armSwing[1] += 0.8f * amp * s;
    j.elbow[0] += 0.25f + 0.5f * amp;
    j.elbow[1] += 0.25f + 0.5f * amp;
    j.lean += 0.12f * amp;
    // The absolute value makes the body dip twice per cycle, once at each widest step, where the
    // spread legs reach less far down.
    j.bob -= 0.025f * h * amp * std::abs(s);
}

// Builds the common body into `out`; returns the frames the kind's extras hang from.
Frames body(const FigurePose& p, const Build& b, const Look& look, const Joints& j, FigureParts& out) {
    const float h = p.height;
    const float a = look.alpha;
    Frames f;
    f.root = glm::mat4(1.0f);
    // Tipping the root carries the whole figure along, since the other frames are built from it.
    // The lift of half the torso's depth puts the back of the torso on the ground instead of
    // sinking it halfway.
    if (p.knockedOut || p.motion == CrowdMotion::Lying) {
        // On the back, face up, the feet where they stood.
        f.root = T(0.0f, b.torsoD * h * 0.5f, 0.0f) *
                 glm::rotate(glm::mat4(1.0f), -kTau * 0.25f, glm::vec3(1, 0, 0));
    }
    // The shortcut ignores crouch, side tilt, leg spread, arm angles and the head's turn, but
    // still fills in every frame before returning.
    if (p.detail == FigureDetail::Token) {
        // Straight legs that swing, a body, a head: enough for a figure a few pixels tall.
        float hipY = b.hip * h + j.bob;
        // The leg boxes below are as long as the hip is high, so an unswung leg ends exactly on
        // the floor even when bob moves the hip.
        f.hip = f.root * T(0.0f, hipY, 0.0f);
        for (int i = 0; i < 2; ++i) {
            float sx = (i == 0 ? -1.0f : 1.0f) * b.pelvisW * h * 0.25f;
            float d = b.limb * h * 1.3f;
            out.add(PartShape::Box,
                    f.hip * T(sx, 0, 0) * fwd(j.legSwing[i]) * T(0, -hipY * 0.5f, 0) * S(d, hipY, d),
                    withAlpha(look.trousers, a));
        }
        glm::mat4 spine = f.hip * fwd(j.lean);
        float torsoLen = (b.shoulder - b.hip) * h;
        float armW = b.limb * h;
        // The box is widened by two arm thicknesses to stand for the arms, which are not drawn at
        // this detail.
        out.add(PartShape::Box,
                spine * T(0, torsoLen * 0.5f, 0) * S(b.torsoW * h + 2.0f * armW, torsoLen, b.torsoD * h),
                withAlpha(look.top, a));
        f.chest = spine * T(0, torsoLen, 0);
        float headD = b.head * h;
        f.head = f.chest * T(0, 0.02f * h + headD * 0.5f, 0);
        f.headRadius = headD * 0.5f;
        // The single head box takes the hair colour, as there is no separate face or cap at this
        // size.
        out.add(PartShape::Box, f.head * S(headD * 0.9f, headD, headD * 0.9f), withAlpha(look.hair, a));
        return f;
    }
    const bool full = p.detail == FigureDetail::Full;
    const float footH = 0.04f * h;
    // Half of what is left between hip and ankle; for a 1.8 m figure with the default hip this is
    // (0.90 - 0.072) / 2 = 0.414 m.
    const float legLen = (b.hip * h - footH) * 0.5f;  // thigh and shin alike
    // Crouching lowers the hips with the feet kept under them: both leg bones tilt by the same angle.
    float span = 2.0f * legLen * (1.0f - 0.42f * j.crouch);
    // Each bone tilted by `bend` covers legLen * cos(bend) of height, so the angle follows from
    // the wanted span. A full crouch leaves 0.58 of the leg's length, which gives about 0.95
    // radian or 55 degrees. The clamp keeps rounding just above 1 from turning acos into NaN.
    float bend = std::acos(std::clamp(span / (2.0f * legLen), -1.0f, 1.0f));
    float hipY = footH + span + j.bob;
    // The tilt is put on the hip frame, so pelvis, legs, torso and head lean over together.
    f.hip = f.root * T(0.0f, hipY, 0.0f) * roll(j.side);
    // Pelvis.
    out.add(PartShape::Box, f.hip * T(0, 0.025f * h, 0) * S(b.pelvisW * h, 0.09f * h, b.torsoD * h * 0.9f),
            withAlpha(look.trousers, a));
    // Legs: thigh forward by bend + swing, shin back so the foot stays under the hip, foot level.
    for (int i = 0; i < 2; ++i) {
        float sx = (i == 0 ? -1.0f : 1.0f) * b.pelvisW * h * 0.27f;
        float spread = (i == 0 ? -1.0f : 1.0f) * j.legSpread;
        float thigh = bend + j.legSwing[i];
        // Twice the bend takes the shin from +bend to -bend, and the two horizontal offsets
        // cancel, leaving the foot below the hip. Any extra knee bend then lifts the foot behind.
        float knee = 2.0f * bend + j.knee[i];
        glm::mat4 hipJ = f.hip * T(sx, 0, 0) * roll(spread) * fwd(thigh);
        float d = b.limb * h * 1.15f;
        out.add(PartShape::Cylinder, hipJ * T(0, -legLen * 0.5f, 0) * S(d, legLen, d),
                withAlpha(look.trousers, a));
        glm::mat4 kneeJ = hipJ * T(0, -legLen, 0) * fwd(-knee);
        out.add(PartShape::Cylinder, kneeJ * T(0, -legLen * 0.5f, 0) * S(d * 0.88f, legLen, d * 0.88f),
                withAlpha(look.trousers, a));
        // Undoes the sum of thigh and knee rotation, so the sole stays level in the stride's plane
        // whatever the leg does.
        glm::mat4 ankle = kneeJ * T(0, -legLen, 0) * fwd(knee - thigh);
        if (full)
            out.add(PartShape::Box, ankle * T(0, -footH * 0.5f, 0.035f * h) * S(d * 1.1f, footH, 0.14f * h),
                    withAlpha(look.shoes, a));
    }
    // Torso, leaning from the hips.
    glm::mat4 spine = f.hip * fwd(j.lean);
    float torsoBottom = 0.05f * h;
    // The gap left at the bottom is covered by the pelvis box, and the top lands on the build's
    // shoulder height when the body is upright.
    float torsoLen = b.shoulder * h - b.hip * h - torsoBottom;
    out.add(PartShape::Box,
            spine * T(0, torsoBottom + torsoLen * 0.5f, 0) * S(b.torsoW * h, torsoLen, b.torsoD * h),
            withAlpha(look.top, a));
    f.chest = spine * T(0, torsoBottom + torsoLen, 0);
    // Neck and head (the head's own turn on top).
    float headD = b.head * h;
    float neck = 0.035f * h;
    // The cylinder is 1.2 times the neck's length, so it reaches a tenth into both torso and head
    // and shows no seam when the head nods.
    if (full)
        out.add(PartShape::Cylinder, f.chest * T(0, neck * 0.5f, 0) * S(0.07f * h, neck * 1.2f, 0.07f * h),
                withAlpha(look.skin, a));
    // The nod comes first and the character's own head turn is applied within it. Hair, eyes,
    // glasses and hats are placed from this frame, so they follow both.
    f.head = f.chest * T(0, neck + headD * 0.5f, 0) * fwd(-j.headNod) * glm::mat4_cast(p.headTurn);
    f.headRadius = headD * 0.5f;
    out.add(PartShape::Sphere, f.head * S(headD * 0.92f, headD, headD * 0.95f), withAlpha(look.skin, a));
    // Hair: a cap over the back and top of the head.
    out.add(PartShape::Sphere,
            f.head * T(0, headD * 0.12f, -headD * 0.08f) * S(headD * 0.98f, headD * 0.82f, headD),
            withAlpha(look.hair, a));
    if (full)  // eyes, so the face reads as one
        for (float sx : {-1.0f, 1.0f})
            out.add(PartShape::Box,
                    f.head * T(sx * headD * 0.17f, headD * 0.06f, headD * 0.44f) *
                        S(headD * 0.09f, headD * 0.11f, headD * 0.05f),
                    withAlpha({0.08f, 0.07f, 0.07f, 1}, a));
    // Arms from the shoulders: upper arm, forearm, hand.
    for (int i = 0; i < 2; ++i) {
        float side = i == 0 ? -1.0f : 1.0f;
        float d = b.limb * h;
        // The shoulder is set half an arm's thickness outside the torso so the arm lies against
        // its side. The fixed 0.07 keeps a slight angle even with no spread set.
        glm::mat4 sh = f.chest * T(side * (b.torsoW * h * 0.5f + d * 0.5f), -0.025f * h, 0) *
                       roll(-side * (0.07f + j.armSpread[i])) * fwd(j.armSwing[i]);
        float ua = b.upperArm * h, fa = b.foreArm * h;
        out.add(PartShape::Cylinder, sh * T(0, -ua * 0.5f, 0) * S(d, ua, d), withAlpha(look.sleeve, a));
        glm::mat4 el = sh * T(0, -ua, 0) * fwd(j.elbow[i]);
        out.add(PartShape::Cylinder, el * T(0, -fa * 0.5f, 0) * S(d * 0.85f, fa, d * 0.85f),
                withAlpha(look.sleeve, a));
        if (full)
            out.add(PartShape::Sphere, el * T(0, -fa - 0.02f * h, 0) * S(0.07f * h, 0.075f * h, 0.07f * h),
                    withAlpha(look.skin, a));
    }
    return f;
}

// Joint angles common to the game's characters (walking, crouching, turning).
Joints locomotion(const FigurePose& p) {
    // Walking goes in first and the crouch is added on top, so a crouching figure still strides.
    Joints j;
    j.crouch = p.crouch ? 1.0f : 0.0f;
    walkJoints(j, p, p.height);
    if (p.crouch) {
        j.lean += 0.45f;
        j.headNod -= 0.3f;  // keeps the eyes up while the back bends
        for (float& e : j.elbow) e += 0.6f;
        for (float& s : j.armSwing) s += 0.35f;
    }
    // The tilt is 0.12 radian per unit of turn and reaches its limit of 0.15 at a turn of 1.25.
    j.side = std::clamp(-p.turn * 0.12f, -0.15f, 0.15f);
    return j;
}

}  // namespace

float cadence(float speed, float height) {
    // Written as a negated comparison so that a NaN speed also yields 0 instead of spoiling the
    // stored phase.
    if (!(speed > 0.01f)) return 0.0f;
    // One cycle covers 0.72 of the body's height in ground: at 1.8 m that is 1.296 m, so 1.4 m/s
    // gives about 1.08 cycles per second. Changing this without the swing in walkJoints makes feet
    // slide.
    return speed / (0.72f * std::max(height, 0.3f));
}

// `main` colours the top and sleeves, and its alpha applies to the whole figure, backpack
// included. `out` is emptied first, so it holds just this figure afterwards.
void poseStudent(const FigurePose& p, const Color& main, FigureParts& out) {
    out.clear();
    Build b;
    b.hip = 0.49f;
    b.shoulder = 0.80f;
    b.head = 0.145f;
    b.torsoW = 0.24f;
    Look look{
        main,  main, {0.16f, 0.19f, 0.30f, 1}, kSkins[0], {0.28f, 0.17f, 0.09f, 1}, {0.93f, 0.93f, 0.9f, 1},
        main.a};
    Joints j = locomotion(p);
    Frames f = body(p, b, look, j, out);
    if (p.detail == FigureDetail::Token) return;
    const float h = p.height;
    // The backpack on the back, with a flap in the top colour.
    Color pack{0.14f, 0.30f, 0.68f, main.a};
    // The centre lies half the torso's depth plus half the pack's own 0.09 behind the chest frame,
    // so the pack's front face just touches the back.
    out.add(PartShape::Box,
            f.chest * T(0, -0.13f * h, -b.torsoD * h * 0.5f - 0.045f * h) * S(0.2f * h, 0.2f * h, 0.09f * h),
            pack);
    // Slightly larger than the pack at the back, sides and top, because faces lying in the same
    // plane would fight for visibility.
    out.add(
        PartShape::Box,
        f.chest * T(0, -0.05f * h, -b.torsoD * h * 0.5f - 0.05f * h) * S(0.205f * h, 0.05f * h, 0.095f * h),
        shade(main, 1.15f));
}

// The joint changes are layered in order: walk, then attack, then shock, then knocked out. Later
// ones overwrite earlier ones, so moving a block changes which state shows.
void poseTeacher(const FigurePose& p, const Color& main, FigureParts& out) {
    out.clear();
    Build b;
    b.hip = 0.51f;
    b.shoulder = 0.82f;
    b.head = 0.125f;
    b.torsoW = 0.27f;
    b.torsoD = 0.14f;
    b.pelvisW = 0.2f;
    b.upperArm = 0.19f;
    b.foreArm = 0.17f;
    Look look{
        main,  main, {0.22f, 0.22f, 0.26f, 1}, kSkins[1], {0.72f, 0.72f, 0.74f, 1}, {0.25f, 0.15f, 0.1f, 1},
        main.a};
    Joints j = locomotion(p);
    if (p.attack > 0.0f) {
        // `k` is a blend weight: the walk's arm angles fade out as the raised ones fade in. With a
        // swing of 0.3 and k at 0.5 the arm stands at 0.15 + 0.725 = 0.875 radian.
        float k = std::clamp(p.attack, 0.0f, 1.0f);
        for (int i = 0; i < 2; ++i) {
            j.armSwing[i] = j.armSwing[i] * (1 - k) + 1.45f * k;
            j.elbow[i] = j.elbow[i] * (1 - k) + 0.1f * k;
            j.armSpread[i] -= 0.1f * k;
        }
        j.lean += 0.25f * k;
    }
    FigurePose shaken = p;
    if (p.shocked && !p.knockedOut) {
        // Jolts: arms thrown out, the whole body jittering.
        float t = p.time;
        // Assigned, not added, so the walk's or attack's angles here are dropped. The jolt
        // frequencies differ so the limbs do not shake in step.
        for (int i = 0; i < 2; ++i) {
            j.armSpread[i] = 1.1f + 0.25f * std::sin(t * 41.0f + i * 2.0f);
            j.elbow[i] = 0.9f + 0.3f * std::sin(t * 37.0f + i);
        }
        j.side += 0.08f * std::sin(t * 53.0f);
        j.lean += 0.06f * std::sin(t * 47.0f);
        j.headNod = 0.2f * std::sin(t * 31.0f);
        j.bob += 0.012f * p.height * std::sin(t * 59.0f);
    }
    if (p.knockedOut) {
        // Starts from empty joints so no stride, attack or jolt remains in the body, which body()
        // lays on its back for the same flag.
        j = Joints{};
        j.armSpread[0] = j.armSpread[1] = 0.5f;
        j.legSpread = 0.12f;
    }
    Frames f = body(shaken, b, look, j, out);
    if (p.detail != FigureDetail::Full) return;
    const float h = p.height;
    const float hr = f.headRadius;
    // Shirt collar and tie on the jacket's front.
    out.add(PartShape::Box,
            f.chest * T(0, -0.03f * h, b.torsoD * h * 0.5f) * S(0.08f * h, 0.06f * h, 0.01f * h),
            {0.95f, 0.95f, 0.93f, main.a});
    // The tie stands 0.010 of the height out from the chest and the collar 0.005, so the tie shows
    // in front where they overlap.
    out.add(
        PartShape::Box,
        f.chest * T(0, -0.12f * h, b.torsoD * h * 0.5f + 0.004f * h) * S(0.03f * h, 0.17f * h, 0.012f * h),
        {0.12f, 0.14f, 0.32f, main.a});
    // Glasses: two lenses and the bridge in front of the eyes.
    Color frame{0.05f, 0.05f, 0.06f, main.a};
    // Sizes are in head radii, so the glasses keep their fit when the build's head changes. The
    // lenses start 0.11 from the middle and the bridge reaches 0.15, which joins them.
    for (float sx : {-1.0f, 1.0f})
        out.add(PartShape::Box,
                f.head * T(sx * hr * 0.42f, hr * 0.1f, hr * 0.9f) * S(hr * 0.62f, hr * 0.42f, hr * 0.12f),
                frame);
    out.add(PartShape::Box, f.head * T(0, hr * 0.18f, hr * 0.95f) * S(hr * 0.3f, hr * 0.08f, hr * 0.08f),
            frame);
}

void poseCitizen(const FigurePose& p, const Color& main, FigureParts& out) {
    out.clear();
    Build b;
    if (p.child) {
        b.hip = 0.45f;
        b.shoulder = 0.75f;
        b.head = 0.19f;
        b.torsoW = 0.25f;
        b.torsoD = 0.14f;
        b.pelvisW = 0.2f;
        b.limb = 0.07f;
        b.upperArm = 0.16f;
        b.foreArm = 0.14f;
    }
    // Scrambles the variant so that neighbouring numbers look different; the product wraps at 32
    // bits, which is well defined for unsigned values. The same variant gives the same person.
    // Variant 1 becomes 0x9E3779B1, which picks trousers 4, skin 3 and hair 3; variant 0 stays 0
    // and takes the first of each.
    uint32_t v = p.variant * 2654435761u;
    Look look{main,
              main,
              kTrousers[(v >> 8) % std::size(kTrousers)],
              kSkins[(v >> 16) % std::size(kSkins)],
              kHair[(v >> 24) % std::size(kHair)],
              {0.2f, 0.15f, 0.12f, 1},
              main.a};
    Joints j;
    const float t = p.time;
    // Angles not set by a case stay at zero, the limbs hanging straight.
    switch (p.motion) {
        case CrowdMotion::Idle:
            j.bob = 0.004f * p.height * std::sin(t * 1.7f);
            j.headNod = 0.05f * std::sin(t * 0.6f);
            j.elbow[0] = j.elbow[1] = 0.15f;
            break;
        case CrowdMotion::Walk:
            walkJoints(j, p, p.height);
            break;
        case CrowdMotion::Court:
            // Facing the other one, leaning in, one hand talking.
            j.lean = 0.1f;
            j.armSwing[1] = 0.55f + 0.12f * std::sin(t * 3.1f);
            j.elbow[1] = 1.3f + 0.3f * std::sin(t * 4.3f);
            j.armSwing[0] = 0.15f;
            j.elbow[0] = 0.4f;
            j.headNod = 0.12f * std::sin(t * 2.2f);
            j.bob = 0.008f * p.height * std::sin(t * 4.4f);
            break;
        case CrowdMotion::Fight:
            // A guard with alternating punches, feet apart, knees soft.
            j.crouch = 0.25f;
            j.legSpread = 0.14f;
            j.lean = 0.15f;
            for (int i = 0; i < 2; ++i) {
                // The positive half of a sine at 1.6 cycles per second, with the arms half a cycle
                // apart: while one punches the other holds its guard at 0. At the peak the elbow
                // opens from 1.7 to 0.2 radian.
                float punch = std::max(0.0f, std::sin(kTau * 1.6f * t + static_cast<float>(i) * kTau * 0.5f));
                j.armSwing[i] = 1.0f + 0.45f * punch;
                j.elbow[i] = 1.7f - 1.5f * punch;
                j.armSpread[i] = -0.15f;
            }
            break;
        case CrowdMotion::Lying:
            j.armSpread[0] = j.armSpread[1] = 0.6f;
            j.legSpread = 0.1f;
            break;
        case CrowdMotion::Shamble: {
            FigurePose slow = p;
            // Limits the leg swing alone, on a copy; how fast the steps follow each other still
            // comes from the phase in `p`.
            slow.speed = std::min(p.speed, 0.8f);
            walkJoints(j, slow, p.height);
            // Set after walkJoints on purpose, to replace its arm swing with arms held out
            // stiffly.
            j.armSwing[0] = j.armSwing[1] = 1.4f;
            j.elbow[0] = j.elbow[1] = 0.1f;
            j.lean += 0.12f;
            j.headNod = -0.25f;
            break;
        }
    }
    Frames f = body(p, b, look, j, out);
    if (p.detail == FigureDetail::Token) return;
    const float h = p.height;
    const float hr = f.headRadius;
    if (p.role == CrowdRole::Worker) {
        // A white apron over the front and a flat cap with a peak.
        out.add(PartShape::Box,
                f.hip * T(0, 0.1f * h, b.torsoD * h * 0.5f + 0.008f * h) *
                    S(b.torsoW * h * 0.85f, 0.34f * h, 0.012f * h),
                {0.96f, 0.96f, 0.93f, main.a});
        Color cap = shade(main, 0.55f);
        out.add(PartShape::Cylinder, f.head * T(0, hr * 0.75f, 0) * S(hr * 2.05f, hr * 0.35f, hr * 2.05f),
                cap);
        out.add(PartShape::Box, f.head * T(0, hr * 0.62f, hr * 1.05f) * S(hr * 1.4f, hr * 0.08f, hr * 0.8f),
                cap);
    } else if (p.role == CrowdRole::Follower) {
        // A tall hat and a sash across the chest.
        Color hat{0.12f, 0.12f, 0.14f, main.a};
        out.add(PartShape::Cylinder, f.head * T(0, hr * 0.7f, 0) * S(hr * 2.6f, hr * 0.08f, hr * 2.6f), hat);
        // The crown spans 0.7 to 1.8 head radii above the head's centre, starting in the middle of
        // the brim's thickness so no gap shows.
        out.add(PartShape::Cylinder, f.head * T(0, hr * 1.25f, 0) * S(hr * 1.7f, hr * 1.1f, hr * 1.7f), hat);
        // The sash is 1.08 times as deep as the torso, so this one tilted box shows on both the
        // chest and the back.
        out.add(PartShape::Box,
                f.chest * T(0, -0.13f * h, 0) * roll(0.7f) *
                    S(0.05f * h, b.torsoW * h * 1.35f, b.torsoD * h * 1.08f),
                {0.92f, 0.92f, 0.95f, main.a});
    }
}

// Each of the three functions empties `out` itself; a value matching no case would leave the
// previous parts in it.
void poseFigure(FigureKind kind, const FigurePose& pose, const Color& main, FigureParts& out) {
    switch (kind) {
        case FigureKind::Student:
            poseStudent(pose, main, out);
            break;
        case FigureKind::Teacher:
            poseTeacher(pose, main, out);
            break;
        case FigureKind::Citizen:
            poseCitizen(pose, main, out);
            break;
    }
}

// Returns the height in figure space, before figureBase. It starts from 0, so an empty list gives
// 0 and the result is not negative. For tilted spheres and cylinders the box's corner lies above
// the real shape, so the value can be a little high.
float figureTop(const FigureParts& parts) {
    float top = 0.0f;
    for (size_t i = 0; i < parts.count; ++i) {
        const glm::mat4& m = parts.part[i].model;
        // The highest corner of the unit shape's box (spheres and cylinders lie inside it).
        for (int c = 0; c < 8; ++c) {
            // The three low bits of `c` choose the sign on x, y and z: c = 5 gives (0.5, -0.5,
            // 0.5).
            glm::vec4 corner((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f, 1.0f);
            top = std::max(top, (m * corner).y);
        }
    }
    return top;
}

// Phases are kept per key and advanced by the time since that key's last call. A second call at
// the same time adds nothing, so a character can be read more than once per frame.
float StrideClock::advance(uint64_t key, double time, float cyclesPerSecond) {
    auto [it, fresh] = entries_.try_emplace(key);
    Entry& e = it->second;
    if (fresh) {
        // Figures that start together do not step in lock-step.
        e.phase = static_cast<float>((key * 2654435761u) % 1000u) / 1000.0f;
    } else {
        // Time running backwards counts as no step, and a long gap counts as at most a quarter of
        // a second: after 2 s unseen at one cycle per second the phase moves on by 0.25.
        double dt = std::clamp(time - e.time, 0.0, 0.25);
        e.phase = std::fmod(e.phase + static_cast<float>(dt) * cyclesPerSecond, 1.0f);
    }
    // Stored for new and old entries alike, since both the next step and forgetOlderThan depend on
    // it.
    e.time = time;
    return e.phase;
}

void StrideClock::forgetOlderThan(double time) {
    // Drops entries last advanced before `time`; one advanced exactly then stays. A dropped
    // character that returns begins again from its key's starting phase.
    std::erase_if(entries_, [&](const auto& kv) { return kv.second.time < time; });
}

namespace {

// A case-sensitive search anywhere in the name.
bool nameHas(const GameObject& o, std::string_view word) {
    return o.name().find(word) != std::string::npos;
}

bool hasParameter(Animator& a, int hash) {
    for (const AnimatorControllerParameter& p : a.parameters())
        if (p.nameHash == hash) return true;
    return false;
}

// The state a layer is in or heading to.
AnimatorStateInfo playing(Animator& a) {
    // Taking the target during a transition makes the pose change when the blend begins, not when
    // it ends.
    if (a.IsInTransition(0)) return a.GetNextAnimatorStateInfo(0);
    return a.GetCurrentAnimatorStateInfo(0);
}

}  // namespace

// Finds the character a renderer belongs to, decides its kind, then fills the pose along one of
// two paths, citizens or pupils and teachers. Without a clock the phase is left alone unless a
// walk clip supplies it. A given `role` also makes an otherwise unrecognised character a citizen.
FigureInfo readFigure(const Renderer& renderer, StrideClock* clock, std::optional<CrowdRole> role) {
    static const int kForward = Animator::StringToHash("Forward");
    static const int kCrouch = Animator::StringToHash("Crouch");
    static const int kAttack = Animator::StringToHash("Attack");
    static const int kEShock = Animator::StringToHash("EShock");
    static const int kWalk = Animator::StringToHash("walk");
    static const int kAtaca = Animator::StringToHash("ataca");
    static const int kMate = Animator::StringToHash("mate");
    static const int kInteract = Animator::StringToHash("interact");
    static const int kWalkingSpeed = Animator::StringToHash("value_WalkingSpeed");
    static const int kStateAttack = Animator::StringToHash("Attack"),
                     kStateDie = Animator::StringToHash("Die"),
                     kStateShock = Animator::StringToHash("EShock"),
                     kStateAtaca = Animator::StringToHash("Ataca"),
                     kStateMate = Animator::StringToHash("Mate"),
                     kStateInteract = Animator::StringToHash("Interact"),
                     kStateWalk = Animator::StringToHash("Walk"), kStateRun = Animator::StringToHash("Run");
    // The crowd's layer, once it is named (scenes name their layers when they load).
    static int gajos = -1;
    // Looked up again on each call until it is found, then kept.
    if (gajos < 0) gajos = LayerMask::NameToLayer("Gajos");
    const int kGajos = gajos;

    FigureInfo info;
    FigurePose& p = info.pose;
    const GameObject& own = renderer.gameObject();
    // This is the unscaled size; the object's scale comes in later through figureBase. The floor
    // keeps a flat renderer from giving a zero-height body.
    p.height = std::max(renderer.size.y, 0.2f);
    // The pose functions multiply this by factors up to 59 inside sines, so it is wrapped hourly
    // to keep enough precision in a float.
    p.time = std::fmod(Time::time(), 3600.0f);

    // The character: the nearest object up the hierarchy with an Animator or a character mover.
    Animator* anim = nullptr;
    ThirdPersonCharacter* mover = nullptr;
    const GameObject* character = &own;
    bool player = false, teacherName = false, studentName = false, crowd = false;
    // Names, tag and layer are gathered from the renderer up to the root, so a parent whose name
    // contains "Teacher" marks everything below it.
    for (const Transform* t = &renderer.transform(); t; t = t->parent()) {
        const GameObject& o = t->gameObject();
        player = player || o.tag() == "Player";
        teacherName = teacherName || nameHas(o, "Teacher");
        studentName = studentName || nameHas(o, "Student");
        crowd = crowd || (kGajos >= 0 && o.layer() == kGajos);
        // The search ends at the first object with either component; an Animator and a mover on
        // different levels are not combined. If neither turns up, the renderer's own object is the
        // character.
        if (!anim && !mover) {
            anim = o.GetComponent<Animator>();
            mover = o.GetComponent<ThirdPersonCharacter>();
            if (anim || mover) character = &o;
        }
    }
    // The index fills the upper half and the generation the lower, so a reused index with a new
    // generation gets its own stride and look.
    info.key = (static_cast<uint64_t>(character->id().index) << 32) | character->id().generation;
    // Dropped after the character and key are settled, so switching an Animator off does not
    // change which character this is.
    if (anim && !anim->isActiveAndEnabled()) anim = nullptr;
    if (anim && !anim->isInitialized()) anim = nullptr;

    bool teacherAnim = anim && (hasParameter(*anim, kAttack) || hasParameter(*anim, kEShock));
    bool crowdAnim = anim && (hasParameter(*anim, kWalk) || hasParameter(*anim, kAtaca));
    // The Animator's parameters count for more than names: a crowd Animator overrules "Teacher" in
    // a name. Next come the player tag or "Student", then the crowd signs, and height decides
    // last: 1.74 m makes a student, 1.75 m a teacher.
    if (teacherAnim || (teacherName && !crowdAnim))
        info.kind = FigureKind::Teacher;
    else if (player || studentName)
        info.kind = FigureKind::Student;
    else if (crowd || crowdAnim || role)
        info.kind = FigureKind::Citizen;
    else  // an unnamed character: the school's own sizes tell pupils from grown-ups
        info.kind = p.height < 1.75f ? FigureKind::Student : FigureKind::Teacher;

    Vector3 scale = renderer.transform().lossyScale();
    if (info.kind == FigureKind::Citizen) {
        p.child = scale.y < 0.8f || nameHas(*character, "Crianca");
        p.role = role.value_or(CrowdRole::Citizen);
        // Folds both halves of the key together so the index and the generation each affect the
        // look: index 7 with generation 1 gives 6.
        p.variant = static_cast<uint32_t>(info.key ^ (info.key >> 32));
        bool fromClip = false;
        if (crowdAnim) {
            AnimatorStateInfo s = playing(*anim);
            float speedParam = hasParameter(*anim, kWalkingSpeed) ? anim->GetFloat(kWalkingSpeed) : 1.0f;
            const int state = s.shortNameHash;
            // The order sets the priority: fighting beats courting, and both beat walking, even
            // when the walk state is playing.
            if (state == kStateAtaca || anim->GetBool(kAtaca)) {
                p.motion = CrowdMotion::Fight;
            } else if (state == kStateMate || state == kStateInteract || anim->GetBool(kMate) ||
                       anim->GetBool(kInteract)) {
                p.motion = CrowdMotion::Court;
            } else if (state == kStateWalk || state == kStateRun) {
                p.motion = CrowdMotion::Walk;
                p.speed = (state == kStateRun ? 3.2f : 1.4f) * std::max(speedParam, 0.0f);
                // The clip's own time is the stride: one walk clip is one cycle.
                p.phase = std::fmod(std::max(s.normalizedTime, 0.0f), 1.0f);
                fromClip = true;
            } else if (anim->GetBool(kWalk)) {
                p.motion = CrowdMotion::Walk;
                // The walk flag is set but no walk or run state is playing, so there is no clip
                // time to follow and the clock supplies the phase below.
                p.speed = 1.4f * std::max(speedParam, 0.0f);
            }
        }
        if (p.motion == CrowdMotion::Walk && clock && !fromClip)
            p.phase = clock->advance(info.key, Time::time(), cadence(p.speed, p.height));
    } else {
        float forward = 0.0f, walkSpeed = 2.0f;
        bool crouch = false;
        if (mover) {
            forward = mover->forwardAmount();
            p.turn = mover->turnAmount();
            crouch = mover->crouching();
            walkSpeed = mover->walkSpeed * mover->moveSpeedMultiplier;
        }
        // The Animator's value replaces the mover's forward amount, while crouching holds if
        // either of them reports it.
        if (anim && hasParameter(*anim, kForward)) forward = anim->GetFloat(kForward);
        if (anim && hasParameter(*anim, kCrouch)) crouch = crouch || anim->GetBool(kCrouch);
        // Moving backwards counts as standing, since negative amounts become 0. Without a mover
        // the full amount means 2 m/s.
        p.speed = std::max(forward, 0.0f) * walkSpeed;
        p.crouch = crouch;
        if (teacherAnim) {
            AnimatorStateInfo s = playing(*anim);
            p.knockedOut = s.shortNameHash == kStateDie;
            p.shocked = s.shortNameHash == kStateShock;
            // The weight is 0 or 1 here, so poseTeacher's blend switches fully on or off.
            p.attack = s.shortNameHash == kStateAttack || anim->GetBool(kAttack) ? 1.0f : 0.0f;
            // Zeroed before the clock is asked, so the cadence is 0 and the stride freezes at its
            // current phase.
            if (p.knockedOut || p.shocked) p.speed = 0.0f;
        }
        if (clock) p.phase = clock->advance(info.key, Time::time(), cadence(p.speed, p.height));
    }
    if (const Transform* head = character->transform().Find("Head")) p.headTurn = head->localRotation();
    return info;
}

// Moves from the middle of the renderer's shape down half its height, to where the figure's feet
// are. The shift is applied in local space, so the object's rotation and scale act on it too.
glm::mat4 figureBase(const Renderer& r) {
    return glm::translate(r.transform().localToWorldMatrix(),
                          r.offset - Vector3(0.0f, r.size.y * 0.5f, 0.0f));
}

// True for a renderer on an object named exactly "Head" whose direct parent has a capsule
// renderer: the capsule's figure already includes a head. The capsule itself gives false.
bool drawnByFigure(const Renderer& r) {
    if (r.shape == MeshShape::Capsule) return false;
    const GameObject& o = r.gameObject();
    if (o.name() != "Head") return false;
    const Transform* parent = r.transform().parent();
    if (!parent) return false;
    const Renderer* body = parent->gameObject().GetComponent<Renderer>();
    return body && body->shape == MeshShape::Capsule;
}

}  // namespace hp::render
