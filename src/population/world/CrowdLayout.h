#pragma once
// CrowdLayout: sizes a sandbox world for the number of citizens it is asked to hold.
//
// The placement rule (a spot within the anchor radius that fewer than two agents stand within 2 m of,
// else the anchor itself after 250 tries) only spreads a crowd while the anchor discs have room for
// it. A layout holds `anchors × π × radius² × density` citizens; when more are asked for, anchors are
// added on the lattice the shipped anchors sit on (spacing twice the radius, nearest to the centre
// first) and the ground, with its navigation mesh, grows to cover them. Layouts that already have room
// are left exactly as they are.

namespace CrowdLayout {

/// Citizens per m² of anchor disc the sandbox plans for: about 17 m² per citizen, so a new spot has
/// less than one agent within 2 m on average and placement rarely falls back to the anchor.
inline constexpr float kCitizensPerSquareMetre = 0.06f;

/// Citizens the factory's anchors hold at `density` citizens per m² of anchor disc.
int capacity(float density = kCitizensPerSquareMetre);

/// Adds anchors (and grows the terrain and its navigation mesh) until the layout holds `citizens` at
/// `density`. Returns the number of anchors added (0 when the layout already has room, when there is
/// no anchor to extend from, or no terrain to grow).
int extendFor(int citizens, float density = kCitizensPerSquareMetre);

}  // namespace CrowdLayout
