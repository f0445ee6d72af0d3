#!/usr/bin/env python3
"""Writes content/scenes/School.json: the school building of student mode.

Plan (metres, x east, z north, y up; the building spans x -20..20, z -22..22, walls 3 m high):
  north row  z 1.5..22 : StaffRoom x -20..-8 | ExamRoom x -8..8 | ClassroomB x 8..20
  corridor   z -1.5..1.5, x -20..20, open at its east end onto the Yard
  south row  z -22..-1.5: Toilets x -20..-8 | ClassroomC x -8..6 | ScienceLab x 6..20
  Yard       x 20..56, z -18..18: a free, flat, walkable square kept empty for the crowd.
Every room has a 2 m door onto the corridor. Desks and benches are 0.8-0.9 m high, so they hide a
crouching student from the teacher's sight rays (cast 0.5 m above the floor). Trigger volumes sit on
the "Ignore Raycast" layer so they never block sight. Spots are empty markers naming places in the
building (hiding places, doors) for level design and automation scripts.
Run from the repository root: python3 tools/content/school_layout.py
"""
import json

H = 3.0   # wall height
T = 0.3   # wall thickness
objs = []


def box(id_, name, pos, size, color, collider=True):
    comps = []
    if collider:
        comps.append({"type": "BoxCollider", "size": size})
    comps.append({"type": "MeshRenderer", "shape": "Box", "size": size, "color": color})
    o = {"name": name, "position": pos, "components": comps}
    if id_:
        o = {"id": id_, **o}
    return o


WALL = [0.8, 0.78, 0.7, 1]


def wall_x(name, x, z0, z1, doors=()):
    """Wall along z at x, from z0 to z1, with door gaps [(a, b)]."""
    segs, cur = [], z0
    for a, b in sorted(doors):
        if a > cur:
            segs.append((cur, a))
        cur = b
    if cur < z1:
        segs.append((cur, z1))
    return [box(None, f"{name}{i}", [x, H / 2, (a + b) / 2], [T, H, b - a], WALL) for i, (a, b) in enumerate(segs)]


def wall_z(name, z, x0, x1, doors=()):
    segs, cur = [], x0
    for a, b in sorted(doors):
        if a > cur:
            segs.append((cur, a))
        cur = b
    if cur < x1:
        segs.append((cur, x1))
    return [box(None, f"{name}{i}", [(a + b) / 2, H / 2, z], [b - a, H, T], WALL) for i, (a, b) in enumerate(segs)]


DESK = [0.45, 0.3, 0.2, 1]
STUDENT_DESK = [0.6, 0.45, 0.3, 1]

geometry = [
    box("floor", "Floor", [0, -0.5, 0], [40, 1, 44], [0.55, 0.5, 0.45, 1]),
    {"id": "outerWalls", "name": "OuterWalls", "children":
        wall_z("North", 22, -20, 20) + wall_z("South", -22, -20, 20) + wall_x("West", -20, -22, 22) +
        wall_x("East", 20, -22, 22, doors=[(-1.5, 1.5)])},
    {"id": "corridorWalls", "name": "CorridorWalls", "children":
        wall_z("NorthSide", 1.5, -20, 20, doors=[(-14, -12), (2, 4), (13, 15)]) +
        wall_z("SouthSide", -1.5, -20, 20, doors=[(-14, -12), (-2, 0), (12, 14)])},
    {"id": "staffWall", "name": "StaffRoomWall", "children": wall_x("Segment", -8, 1.5, 22)},
    {"id": "roomWalls", "name": "RoomWalls", "children":
        wall_x("ExamB", 8, 1.5, 22) + wall_x("ToiletsC", -8, -22, -1.5) + wall_x("CLab", 6, -22, -1.5)},
    box("desk", "ExamDesk", [5, 0.4, 14], [2, 0.8, 1], DESK),
    {"id": "furniture", "name": "Furniture", "children": [
        # staff room
        box("staffDesk", "StaffDesk", [-14, 0.4, 16], [2.4, 0.8, 1.2], DESK),
        box("coffee", "CoffeeMachine", [-19, 0.5, 6], [1, 1, 1], [0.2, 0.2, 0.2, 1]),
        box("staffSofa", "StaffSofa", [-19, 0.4, 12], [1.2, 0.8, 3], [0.3, 0.4, 0.6, 1]),
        # exam room: two rows of student desks
        *[box(None, f"ExamStudentDesk{i}", [x, 0.4, z], [1.2, 0.8, 0.8], STUDENT_DESK)
          for i, (x, z) in enumerate([(-5, 8), (-2, 8), (-5, 12), (-2, 12), (-5, 16), (-2, 16)])],
        # classroom B
        box("deskB", "TeacherDeskB", [14, 0.4, 18.5], [2.4, 0.8, 1], DESK),
        box("boardB", "BoardB", [14, 1.5, 21.7], [5, 1.2, 0.2], [0.1, 0.3, 0.15, 1], collider=False),
        *[box(None, f"DeskB{i}", [x, 0.4, z], [1.2, 0.8, 0.8], STUDENT_DESK)
          for i, (x, z) in enumerate([(11, 8), (17, 8), (11, 12), (17, 12)])],
        # classroom C
        *[box(None, f"DeskC{i}", [x, 0.4, z], [1.2, 0.8, 0.8], STUDENT_DESK)
          for i, (x, z) in enumerate([(-5, -8), (-1, -8), (3, -8), (-5, -13), (-1, -13), (3, -13)])],
        # science lab
        box("benchLab1", "LabBench1", [13, 0.45, -10], [6, 0.9, 1], [0.7, 0.7, 0.75, 1]),
        box("benchLab2", "LabBench2", [13, 0.45, -16], [6, 0.9, 1], [0.7, 0.7, 0.75, 1]),
        # toilets: stalls along the west wall, a bin by the east wall
        *[box(None, f"Stall{i}", [-18.5, 1.0, z], [2.6, 2.0, 0.15], [0.5, 0.6, 0.7, 1])
          for i, z in enumerate([-8, -12, -16])],
        box("bin", "Bin", [-9, 0.4, -18], [0.8, 0.8, 0.8], [0.3, 0.5, 0.3, 1]),
        # corridor: the fire bell and the fuse box on the walls (no colliders: they must not narrow it)
        box("fireBell", "FireBell", [-19.8, 1.6, 0], [0.1, 0.4, 0.4], [0.9, 0.1, 0.1, 1], collider=False),
        box("fuseBox", "FuseBox", [-6, 1.4, 1.3], [0.5, 0.6, 0.15], [0.5, 0.5, 0.2, 1], collider=False),
    ]},
    box("yard", "Yard", [38, -0.5, 0], [36, 1, 36], [0.45, 0.6, 0.35, 1]),
    {"id": "surface", "name": "NavMeshSurface", "components": [{"type": "NavMeshSurface", "agentRadius": 0.4}]},
]

# Rooms: a light object per room (shown while the student is inside, and for the current activity),
# and the trigger volume that shows it. The light is a translucent glow under the open roof, so the play
# camera, which looks down from above the walls, sees through it into the lit room.
ROOMS = {  # id: (name, centre x, centre z, size x, size z)
    "roomExam": ("ExamRoom", 0, 11.75, 16, 20.5),
    "roomStaff": ("StaffRoom", -14, 11.75, 12, 20.5),
    "roomB": ("ClassroomB", 14, 11.75, 12, 20.5),
    "roomC": ("ClassroomC", -1, -11.75, 14, 20.5),
    "roomLab": ("ScienceLab", 13, -11.75, 14, 20.5),
    "roomToilets": ("Toilets", -14, -11.75, 12, 20.5),
    "roomCorridor": ("Corridor", 0, 0, 40, 3),
}
rooms = []
for rid, (name, x, z, sx, sz) in ROOMS.items():
    rooms.append({"id": rid, "name": name, "active": False, "children": [
        {"name": "CeilingLight", "position": [x, 2.9, z], "components": [
            {"type": "MeshRenderer", "shape": "Box", "size": [sx * 0.5, 0.05, sz * 0.5], "color": [1, 0.97, 0.8, 0.3]}]}]})
    rooms.append({"name": name + "Trigger", "layer": "Ignore Raycast", "position": [x, 1.5, z], "components": [
        {"type": "BoxCollider", "isTrigger": True, "size": [sx - 0.4, 3, sz - 0.4]},
        {"type": "RoomTrigger", "Room": {"ref": rid}}]})
# The room of each activity 0..9 (the rooms activator shows it when the activity starts).
ROOM_OF = ["roomExam", "roomStaff", "roomB", "roomC", "roomLab", "roomToilets", "roomLab", "roomC",
           "roomStaff", "roomStaff"]

SPOTS = {
    "Spawn": (0, 0), "HideClassC": (-7, -20), "HideToilets": (-11, -20), "HideExamRoom": (-6.5, 18),
    "HideClassB": (19, 20), "HideLab": (19, -20), "HideStaffRoom": (-19, 20), "CorridorWest": (-17, 0),
    "CorridorEast": (17, 0), "ExamDoor": (3, 3), "StaffDoor": (-13, 3), "ClassBDoor": (14, 3),
    "ClassCDoor": (-1, -3), "LabDoor": (13, -3), "ToiletsDoor": (-13, -3),
}

scene = {"objects": [
    {"id": "loader", "name": "SceneLoader", "components": [{"type": "SceneLoader"}]},
    {"id": "analytics", "name": "GoogleAnalytics", "components": [{"type": "GoogleAnalytics"}]},
    {"id": "levelLoader", "name": "LevelLoader", "components": [{"type": "GamePlayLoader"}]},
    # A wide view of the whole building from the south, drawn under every other camera (depth -10):
    # the picture while no play or cutscene camera is on.
    {"id": "overviewCamera", "name": "OverviewCamera", "position": [2, 42, -58], "rotation": [35.7, 14.5, 0],
     "components": [{"type": "Camera", "fieldOfView": 55, "depth": -10}]},
    {"id": "env", "name": "SchoolEnvironment", "components": [{"type": "Environment"}], "children": geometry},
    {"id": "rooms", "name": "Rooms", "components": [
        {"type": "RoomsActivator", "Rooms": [{"ref": r} for r in ROOM_OF]}], "children": rooms},
    {"id": "spots", "name": "Spots", "children": [
        {"name": n, "position": [x, 0, z]} for n, (x, z) in SPOTS.items()]},
    # The ambient crowd of the yard: a self-contained population (manager, world starter, anchors, a
    # canteen and a gate worker) centred on the yard's flat 36 m square. It belongs to the school scene,
    # not to the environment that survives scene changes, so it goes when the school does.
    {"id": "yardCrowd", "template": "templates/SchoolYardPopulation", "position": [38, 0, 0]},
]}
with open("content/scenes/School.json", "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
