#!/usr/bin/env python3
"""Writes content/scenes/House.json: the house of teacher mode (activities 10..19).

Plan (metres from the house's origin, which stands at (0, 0, 100); x east, z north, y up; the house spans
x -12..12, z -9..9, walls 3 m high, 0.2 m thick):
  north row  z 1.25..9   : kids' bedroom x -12..-3 | bathroom x -3..3 | parents' bedroom x 3..12
  hallway    z -1.25..1.25, x -12..12 (2.5 m wide)
  south row  z -9..-1.25 : kitchen x -12..0 | living room x 0..12 (door between them at z -5)
  garden     z -19..-9, fenced (1.5 m), reached by the kitchen's garden door (x -6) and the patio door (x 6)
Doors are 1.2 m wide with a lintel; the navigation mesh is baked with a 0.3 m agent radius so they stay
open. Furniture is solid; room lights, rugs and every mission prop (in GamePlay.json) carry no collider.
Room trigger volumes sit on the "Ignore Raycast" layer so they never block the teacher's sight. The
rooms table is indexed by the activity: 0..9 (the school's) repeat the hallway, 10..19 name the room
each mission starts in. See content/scenes/House.md.
Run from the repository root: python3 tools/content/house_layout.py
"""
import json
import os

OUT = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", "House.json")

# Where the house stands in the world. The school sits around the origin and its environment object
# survives scene changes, so after a student-mode session both are loaded: the house is built 100 m
# north of it so the two never overlap. Positions below are relative to this origin.
ORIGIN = [0, 0, 100]
H = 3.0      # wall height
T = 0.2      # wall thickness
DOOR = 1.2   # door width

def box(name, pos, size, color, collider=True, oid=None, rot=None):
    o = {"name": name, "position": [round(v, 3) for v in pos]}
    if oid: o = {"id": oid, **o}
    if rot: o["rotation"] = rot
    comps = []
    if collider:
        comps.append({"type": "BoxCollider", "size": [round(v, 3) for v in size]})
    comps.append({"type": "MeshRenderer", "shape": "Box", "size": [round(v, 3) for v in size],
                  "color": color})
    o["components"] = comps
    return o

WALL = [0.86, 0.82, 0.74, 1]
OUTER = [0.72, 0.62, 0.52, 1]
FENCE = [0.45, 0.32, 0.2, 1]
LINTEL = [0.7, 0.66, 0.6, 1]

def wall(name, a, b, fixed, along, gaps=(), color=WALL, height=H, lintel=True):
    """A wall along `along` ('x' or 'z') from a to b at the other coordinate `fixed`, with door gaps
    given as centres (each DOOR wide)."""
    out = []
    cuts = sorted(gaps)
    start = a
    pieces = []
    for c in cuts:
        pieces.append((start, c - DOOR / 2))
        start = c + DOOR / 2
    pieces.append((start, b))
    for i, (s, e) in enumerate(pieces):
        if e - s < 0.01: continue
        mid = (s + e) / 2
        length = e - s
        if along == 'x':
            pos, size = [mid, height / 2, fixed], [length, height, T]
        else:
            pos, size = [fixed, height / 2, mid], [T, height, length]
        out.append(box(f"{name}{i}", pos, size, color))
    if lintel:
        for j, c in enumerate(cuts):
            if along == 'x':
                pos, size = [c, 2.6, fixed], [DOOR, 0.8, T]
            else:
                pos, size = [fixed, 2.6, c], [T, 0.8, DOOR]
            out.append(box(f"{name}Door{j}", pos, size, LINTEL))
    return out

# ---- layout (metres; y up, z north) ----
# House x [-12, 12], z [-9, 9]; hallway z [-1.25, 1.25] runs west-east through the middle.
# North of it: kids' bedroom x [-12, -3], bathroom x [-3, 3], parents' bedroom x [3, 12].
# South of it: kitchen x [-12, 0], living room x [0, 12]; both open onto the garden z [-19, -9].
floor = [
    box("HouseFloor", [0, -0.5, 0], [24.4, 1, 18.4], [0.62, 0.52, 0.4, 1]),
    box("GardenFloor", [0, -0.5, -14.1], [24.4, 1, 9.8], [0.35, 0.6, 0.3, 1]),
]
walls = []
walls += wall("NorthWall", -12.1, 12.1, 9, 'x', color=OUTER)
walls += wall("WestWall", -9.1, 9.1, -12, 'z', color=OUTER)
walls += wall("EastWall", -9.1, 9.1, 12, 'z', color=OUTER)
walls += wall("BackWall", -12.1, 12.1, -9, 'x', gaps=(-6, 6), color=OUTER)   # garden door, patio door
walls += wall("HallNorthWall", -11.9, 11.9, 1.25, 'x', gaps=(-7.5, 0, 7.5))
walls += wall("HallSouthWall", -11.9, 11.9, -1.25, 'x', gaps=(-6, 6))
walls += wall("BathWestWall", 1.35, 8.9, -3, 'z')
walls += wall("BathEastWall", 1.35, 8.9, 3, 'z')
walls += wall("KitchenLivingWall", -8.9, -1.35, 0, 'z', gaps=(-5,))
fence = []
fence += wall("FenceWest", -19.1, -9.1, -12, 'z', color=FENCE, height=1.5, lintel=False)
fence += wall("FenceEast", -19.1, -9.1, 12, 'z', color=FENCE, height=1.5, lintel=False)
fence += wall("FenceSouth", -12.1, 12.1, -19, 'x', color=FENCE, height=1.5, lintel=False)

def fur(name, pos, size, color, oid=None):
    return box(name, pos, size, color, oid=oid)
WOOD = [0.5, 0.33, 0.2, 1]
WHITE = [0.92, 0.92, 0.9, 1]
furniture = [
    # kitchen
    fur("KitchenCounter", [-11.4, 0.45, -5.5], [1.0, 0.9, 5.0], WHITE, oid="kitchenCounter"),
    fur("Fridge", [-11.4, 0.9, -2.2], [1.0, 1.8, 0.9], [0.8, 0.85, 0.9, 1], oid="fridge"),
    fur("KitchenTable", [-7.5, 0.4, -5.5], [1.6, 0.8, 1.0], WOOD, oid="kitchenTable"),
    # living room
    fur("Sofa", [6.5, 0.4, -4.2], [3.0, 0.8, 0.9], [0.3, 0.35, 0.6, 1], oid="sofa"),
    fur("TvStand", [6.5, 0.35, -8.5], [2.0, 0.7, 0.5], [0.15, 0.15, 0.15, 1], oid="tvStand"),
    fur("Bookcase", [11.5, 1.0, -5.0], [0.6, 2.0, 2.0], WOOD, oid="bookcase"),
    # kids' bedroom
    fur("KidsBed", [-10.8, 0.3, 7.0], [2.0, 0.6, 3.0], [0.3, 0.6, 0.8, 1], oid="kidsBed"),
    fur("KidsDesk", [-5.0, 0.4, 8.4], [1.6, 0.8, 0.8], WOOD, oid="kidsDesk"),
    # bathroom
    fur("Bathtub", [-1.2, 0.3, 7.8], [2.6, 0.6, 1.6], WHITE, oid="bathtub"),
    fur("Sink", [2.4, 0.45, 4.0], [0.8, 0.9, 1.0], WHITE, oid="sink"),
    # parents' bedroom
    fur("ParentsBed", [8.5, 0.3, 6.8], [3.0, 0.6, 3.0], [0.7, 0.3, 0.35, 1], oid="parentsBed"),
    fur("Wardrobe", [11.4, 1.0, 2.8], [1.0, 2.0, 2.0], WOOD, oid="wardrobe"),
    fur("TeacherDesk", [4.2, 0.4, 8.4], [1.6, 0.8, 0.8], WOOD, oid="teacherDesk"),
    # garden
    fur("Shed", [8.5, 1.2, -16.5], [4.0, 2.4, 3.0], [0.45, 0.35, 0.25, 1], oid="shed"),
    fur("FlowerBed", [-8.0, 0.2, -17.8], [6.0, 0.4, 1.2], [0.3, 0.45, 0.2, 1], oid="flowerBed"),
]

# ---- rooms: trigger volumes show a room's lights and details while the player is inside ----
ROOMS = [
    # id, name, centre (x, z), size (x, z)
    ("hall", "Hallway", (0, 0), (23.6, 2.3)),
    ("kitchen", "Kitchen", (-6, -5.1), (11.8, 7.5)),
    ("living", "LivingRoom", (6, -5.1), (11.8, 7.5)),
    ("kids", "KidsBedroom", (-7.5, 5.1), (8.8, 7.5)),
    ("bath", "Bathroom", (0, 5.1), (5.8, 7.5)),
    ("parents", "ParentsBedroom", (7.5, 5.1), (8.8, 7.5)),
    ("garden", "Garden", (0, -14), (23.8, 9.8)),
]
room_objs = []
trigger_objs = []
for rid, name, (cx, cz), (sx, sz) in ROOMS:
    room_objs.append({
        "id": f"room_{rid}", "name": f"{name}Lights", "active": False,
        "position": [ORIGIN[0] + cx, ORIGIN[1], ORIGIN[2] + cz],
        "children": [
            {"name": "CeilingLamp", "position": [0, 2.8, 0], "components": [
                {"type": "MeshRenderer", "shape": "Sphere", "size": [0.4, 0.4, 0.4],
                 "color": [1, 0.95, 0.7, 1]}]},
            {"name": "Rug", "position": [0, 0.01, 0], "components": [
                {"type": "MeshRenderer", "shape": "Plane", "size": [min(sx, 3), 1, min(sz, 2)],
                 "color": [0.75, 0.2, 0.2, 1] if rid != "garden" else [0.5, 0.4, 0.3, 1]}]},
        ]})
    trigger_objs.append({
        "id": f"trig_{rid}", "name": f"{name}Trigger", "layer": "Ignore Raycast",
        "position": [cx, 1.5, cz],
        "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [sx, 3, sz]},
            {"type": "RoomTrigger", "Room": {"ref": f"room_{rid}"}}]})

# The room shown for each activity index (0..9 are the school's: the hallway stands in).
ACT_ROOM = {10: "kitchen", 11: "parents", 12: "parents", 13: "living", 14: "bath", 15: "garden",
            16: "living", 17: "kitchen", 18: "kids", 19: "garden"}
rooms_table = [{"ref": "room_hall"} for _ in range(10)] + [{"ref": f"room_{ACT_ROOM[i]}"} for i in range(10, 20)]

scene = {"objects": [
    {"id": "loader", "name": "SceneLoader", "components": [{"type": "SceneLoader"}]},
    {"id": "analytics", "name": "GoogleAnalytics", "components": [{"type": "GoogleAnalytics"}]},
    {"id": "levelLoader", "name": "LevelLoader", "components": [{"type": "GamePlayLoader"}]},
    # A wide view of the whole house and garden from the south, drawn under every other camera (depth
    # -10): the picture while no play or cutscene camera is on. In world coordinates, like the rooms' lights.
    {"id": "overviewCamera", "name": "OverviewCamera", "position": [-8, 26, 62], "rotation": [39.7, 13.2, 0],
     "components": [{"type": "Camera", "fieldOfView": 55, "depth": -10}]},
    {"id": "envActivator", "name": "EnvActivator", "components": [
        {"type": "EnvActivator", "Env": {"ref": "env"}}]},
    {"id": "env", "name": "HouseEnvironment", "active": False, "position": ORIGIN, "components": [
        {"type": "Environment"},
        {"type": "NavMeshSurface", "agentRadius": 0.3, "voxelSize": 0.1, "voxelHeight": 0.1}],
     "children": [
        {"id": "structure", "name": "Structure", "children": floor + walls + fence},
        {"id": "furniture", "name": "Furniture", "children": furniture},
     ]},
    {"id": "rooms", "name": "Rooms", "position": ORIGIN, "components": [{"type": "RoomsActivator", "Rooms": rooms_table}],
     "children": trigger_objs},
] + room_objs}

with open(OUT, "w") as f:
    json.dump(scene, f, indent=1)
    f.write("\n")
