#!/usr/bin/env python3
"""Authors the house's activities 10..19 in content/scenes/GamePlay.json and their start cutscenes.

Writes, and leaves every other object of GamePlay.json as it is:
  - Activity10..Activity19 under Activities (each replaced whole);
  - route groups Route10..Route19 as children 10..19 of TeacherPositions (after the school's Route0..9);
  - entries 10..19 of the timer's LevelTimes;
  - the Custscens entries of the Cutscene values Level11StartTimeLine .. Level20StartTimeLine, and one
    director binding per activity for its "House<N>Intro" track;
  - two HUD elements appended to the on-screen controls (Canvas/Controls): HouseCountdown (the label of the missions' countdowns) and
    WhistleBtn (the button activity 14 arms);
  - content/timelines/Level11StartTimeLine.json .. Level20StartTimeLine.json.
Each activity: OnInit (after 0.2 s) lights its room, puts the player at its PlayerStart and plays its
start cutscene; the cutscene's end (the activity's Intro object) types the objective and starts any
mission clock. Steps are built from the generic trigger components; later steps are authored hidden and
shown by the step before. A win always ends through Activity.ActivityComplete (OnComplete calls
GameManager.ActivityComplete); a loss is the teacher's catch or the level timer. Trigger volumes sit on
"Ignore Raycast" so they never block the teacher's sight. The activities also drive the play HUD: OnInit
puts the activity's hint (HINTS) in the hint panel and lifts the curtain, each task volume labels the
action button, the guide arrow follows the steps, and a hazard names itself in the loss panel.
See content/scenes/House.md.
Run from the repository root: python3 tools/content/house_activities.py
"""
import json
import os
import sys

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
SCENE = os.path.join(ROOT, "content", "scenes", "GamePlay.json")
TIMELINES = os.path.join(ROOT, "content", "timelines")

R = lambda v: [round(x, 3) for x in v]

# The house's origin in the world (see house_layout.py). Activity objects and route groups stand there, so
# every position below is in the house's own coordinates.
ORIGIN = [0, 0, 100]

def call(target, op, arg=None, comp=None):
    c = {"target": target}
    if comp: c["component"] = comp
    c["op"] = op
    if arg is not None: c["arg"] = arg
    return c

GM = lambda op, arg=None: call("gm", op, arg, "GameManager")
T = lambda op, arg=None: call("teacher", op, arg, "EnemySightNew")
TM = lambda op, arg=None: call("tm", op, arg, "TimelineManager")
SAY = lambda text: call("dm", "ShowObjectives", text, "DialogueManager")
SHOW = lambda oid: call(oid, "SetActive", True)
HIDE = lambda oid: call(oid, "SetActive", False)
def ACT(a, op="ActivityComplete", arg=None): return call(f"act{a}", op, arg, "Activity")
# Points the arrow over the player's head at the next place to go.
GUIDE = lambda oid: call("guideArrow", "Target", {"ref": oid}, "ArrowController")
# Sets an on-screen label: the action button's ("actionLabel") or the hint panel's ("hintText").
TEXT = lambda oid, text: call(oid, "text", text, "Text")
# Names a hazard in the loss panel; runs before the hazard defeats the player.
LOSS = lambda text: call("lossReason", "hazard", text, "LossReason")

def prop(name, pos, size, color, shape="Box"):
    return {"name": name, "position": R(pos), "components": [
        {"type": "MeshRenderer", "shape": shape, "size": R(size), "color": color}]}

def volume(oid, name, pos, size, comps, active=True, children=None):
    o = {"id": oid, "name": name}
    if not active: o["active"] = False
    o["layer"] = "Ignore Raycast"
    o["position"] = R(pos)
    o["components"] = [{"type": "BoxCollider", "isTrigger": True, "size": R(size)}] + comps
    if children: o["children"] = children
    return o

def task(oid, name, pos, size, click, *, action, enter=(), exit=(), active=True, children=None):
    """A place where the action button arms, labelled `action`; pressing it runs `click`."""
    return volume(oid, name, pos, size, [{"type": "TaskTriggers",
                                           "OnTriggerEvent": [TEXT("actionLabel", action), *enter],
                                           "OnExitEvent": list(exit), "OnClickEvent": list(click)}],
                  active, children)

def trig(oid, name, pos, size, enter, active=True, children=None, tags=("Player",), exit=()):
    c = {"type": "TriggerEvents", "TriggerTags": list(tags), "OnTriggerEnterEvent": list(enter)}
    if exit: c["OnTriggerExitEvent"] = list(exit)
    return volume(oid, name, pos, size, [c], active, children)

def delay(oid, name, events, label=True):
    c = {"type": "DelayTriggerEvent", "Events": list(events)}
    if label: c["TimerText"] = {"ref": "houseCountdown", "component": "Text"}
    return {"id": oid, "name": name, "components": [c]}

def point(oid, name, pos, rot=None):
    o = {"id": oid, "name": name, "position": R(pos)}
    if rot: o["rotation"] = rot
    return o

RED = [0.9, 0.15, 0.1, 1]; BLUE = [0.2, 0.5, 0.95, 1]; YELLOW = [1, 0.85, 0.2, 1]
WHITE = [1, 1, 1, 1]; BROWN = [0.55, 0.35, 0.2, 1]; GREEN = [0.2, 0.8, 0.3, 1]; PINK = [1, 0.5, 0.7, 1]

# Cutscene value of each level's start cutscene (the Cutscene enumeration).
START_CUTSCENE = {11: 14, 12: 16, 13: 18, 14: 20, 15: 22, 16: 24, 17: 26, 18: 28, 19: 31, 20: 33}
CUTSCENE_NAME = {14: "Level11StartTimeLine", 16: "Level12StartTimeLine", 18: "Level13StartTimeLine",
                 20: "Level14StartTimeLine", 22: "Level15StartTimeLine", 24: "Level16StartTimeLine",
                 26: "Level17StartTimeLine", 28: "Level18StartTimeLine", 31: "Level19StartTimeLine",
                 33: "Level20StartTimeLine"}

ACTS = {}

def activity(a, objective, start, first, steps, route, time, camera, on_intro_end=(), on_failed=()):
    """`first`: the id of the first place to go (the guide arrow points there from the start)."""
    ACTS[a] = dict(objective=objective, start=start, first=first, steps=steps, route=route, time=time,
                   camera=camera, on_intro_end=list(on_intro_end), on_failed=list(on_failed))

# The hint panel's advice for each activity: how to get past the teacher, not what to do.
HINTS = {
    10: "The teacher sees only along its three beams: slip past between them, and keep a wall between you "
        "when you can.",
    11: "Wait behind a wall until the teacher's beams turn away from the desk, then grab the card and go.",
    12: "The countdown under the timer is the alarm clock. Switch the clock off first, then leave quietly.",
    13: "Rewire the fuse box first. The TV sends the teacher straight to the lamp, so keep well clear of its "
        "path.",
    14: "The whistle sends the teacher to the bathroom. Blow it only once you are well away from the door.",
    15: "The wet floor by the counter is a trap for you too: go round it to reach the keys.",
    16: "Feeding takes 3 seconds. Do it while the teacher is at the far side of the house.",
    17: "Pick up the stamp in the bedroom desk first, then go back to the slip on the kitchen table.",
    18: "Turn on the sprinkler tap first and the teacher runs out to it. Grab your phone before it comes back.",
    19: "The teacher comes home after 45 seconds. Hang the balloons first, then fetch the cake, and keep out of "
        "the beams.",
}

# ---------------------------------------------------------------- 10: midnight snack (kitchen)
activity(10,
    "Sneak the cookie jar off the kitchen counter and hide it under your bed.",
    ((0, 0, 0), [0, 0, 0]), "h10_jar",
    [
        task("h10_jar", "CookieJar", (-10.0, 1, -6.0), (1.8, 2, 1.8),
             action="Take",
             click=[HIDE("h10_jar"), SHOW("h10_bed"), SAY("Got the cookies! Now hide the jar under your bed."),
                    GUIDE("h10_bed")],
             children=[prop("Jar", (-1.35, 0.05, 0), (0.35, 0.4, 0.35), YELLOW, "Cylinder")]),
        trig("h10_bed", "UnderTheBed", (-9.2, 1, 4.8), (1.6, 2, 1.4), [ACT(10)], active=False,
             children=[prop("Marker", (0, -0.98, 0), (1.0, 1, 1.0), GREEN, "Plane")]),
    ],
    [("Start", (4, 0, -13), [0, -90, 0]), ("West", (-4, 0, -13)), ("SouthWest", (-4, 0, -17)),
     ("SouthEast", (4, 0, -17))],
    90, ((-6, 9, 2), [55, 180, 0]))

# ---------------------------------------------------------------- 11: hide the report card
activity(11,
    "Take your report card from the teacher's desk and hide it behind the living-room bookcase.",
    ((0, 0, 0), [0, 0, 0]), "h11_card",
    [
        task("h11_card", "ReportCard", (4.2, 1, 7.2), (1.6, 2, 1.2),
             action="Take",
             click=[HIDE("h11_card"), SHOW("h11_bookcase"),
                    SAY("Got it! Now hide it behind the bookcase in the living room."), GUIDE("h11_bookcase")],
             children=[prop("Card", (0, -0.15, 1.2), (0.3, 0.02, 0.4), WHITE)]),
        task("h11_bookcase", "BehindTheBookcase", (10.5, 1, -5.0), (1.4, 2, 2.0),
             action="Hide", click=[ACT(11)], active=False,
             children=[prop("Marker", (0, -0.98, 0), (1.0, 1, 1.0), GREEN, "Plane")]),
    ],
    [("Start", (-9, 0, -3), [0, 90, 0]), ("East", (-3, 0, -3)), ("SouthEast", (-3, 0, -7.5)),
     ("SouthWest", (-9, 0, -7.5))],
    100, ((6, 9, 6), [60, 0, 0]))

# ---------------------------------------------------------------- 12: silence the alarm clock
activity(12,
    "The teacher's alarm clock rings in 30 s! Switch it off, then slip back into the hallway.",
    ((-9, 0, 0), [0, 90, 0]), "h12_clock",
    [
        delay("h12_ring", "AlarmClockRing",
              [T("SetAlarm", {"ref": "h12_clockSpot"}), SAY("Too late! The alarm woke the teacher!")]),
        point("h12_clockSpot", "ClockSpot", (6.0, 0, 6.0)),
        task("h12_clock", "AlarmClock", (6.2, 1, 7.0), (1.2, 2, 1.6),
             action="Switch off",
             click=[HIDE("h12_ring"), HIDE("houseCountdown"), HIDE("h12_clock"), SHOW("h12_exit"),
                    SAY("Phew, silence. Now sneak back out to the hallway."), GUIDE("h12_exit")],
             children=[prop("Clock", (0.4, -0.4, 0.6), (0.3, 0.3, 0.2), RED)]),
        trig("h12_exit", "BackInTheHallway", (-9, 1, 0), (2, 2, 2.3), [ACT(12)], active=False,
             children=[prop("Marker", (0, -0.98, 0), (1.0, 1, 1.0), GREEN, "Plane")]),
    ],
    [("Start", (-4, 0, -13), [0, 90, 0]), ("East", (4, 0, -13)), ("SouthEast", (4, 0, -17)),
     ("SouthWest", (-4, 0, -17))],
    90, ((7.5, 9, 0), [60, 0, 0]),
    on_intro_end=[call("h12_ring", "TriggerEvent", 30.0, "DelayTriggerEvent")])

# ---------------------------------------------------------------- 13: the shocking lamp
activity(13,
    "Rewire the lamp at the hallway fuse box, then switch on the TV to lure the teacher to it.",
    ((0, 0, 0), [0, -90, 0]), "h13_fuse",
    [
        task("h13_fuse", "FuseBox", (-10.8, 1, 0), (1.6, 2, 2.2),
             action="Rewire",
             click=[HIDE("h13_fuse"), SHOW("h13_trap"), SHOW("h13_remote"),
                    SAY("Lamp rewired. Now switch on the TV with the remote behind the sofa."), GUIDE("h13_remote")],
             children=[prop("Box", (-1.0, 0.4, 0), (0.1, 0.6, 0.5), [0.5, 0.5, 0.55, 1])]),
        task("h13_remote", "TvRemote", (6.5, 1, -3.0), (1.4, 2, 1.2),
             action="TV on",
             click=[T("SetAlarm", {"ref": "h13_trap"}), SAY("The TV is blaring. Here comes the teacher...")],
             active=False, children=[prop("Remote", (0, -0.6, 0), (0.1, 0.05, 0.3), [0.1, 0.1, 0.1, 1])]),
        # Only the teacher sets it off: in this scene it is the one untagged body that walks about.
        trig("h13_trap", "LampTrap", (9.3, 1, -7.8), (1.6, 2, 1.6),
             [T("PerformEShock"), SAY("ZAP! The teacher grabbed the lamp."), ACT(13, arg=3.0)],
             active=False, tags=("Untagged",), children=[prop("Lamp", (0.5, 0.2, -0.3), (0.3, 2.4, 0.3), YELLOW, "Cylinder")]),
    ],
    [("Start", (-3, 0, -12), [0, 90, 0]), ("East", (3, 0, -12)), ("SouthEast", (3, 0, -16)),
     ("SouthWest", (-3, 0, -16))],
    100, ((6, 10, -1), [60, 180, 0]))

# ---------------------------------------------------------------- 14: bucket over the door
activity(14,
    "Put the shed's water bucket on the bathroom door, get clear, then blow the whistle.",
    ((0, 0, 0), [0, 180, 0]), "h14_bucket",
    [
        task("h14_bucket", "Bucket", (8.5, 1, -14.3), (1.6, 2, 1.2),
             action="Take",
             click=[HIDE("h14_bucket"), SHOW("h14_door"), SAY("Now balance the bucket on the bathroom door."),
                    GUIDE("h14_door")],
             children=[prop("Bucket", (0, -0.75, -0.2), (0.4, 0.5, 0.4), [0.3, 0.4, 0.9, 1], "Cylinder")]),
        task("h14_door", "BathroomDoor", (0, 1, 0.2), (1.4, 2, 1.4),
             action="Place",
             click=[HIDE("h14_door"), SHOW("h14_bucketOnDoor"), SHOW("h14_trap"),
                    call("h14_whistle", "AssignEvents", comp="ButtonEventsAssign"),
                    SAY("Trap set! Get well away from the door, then press the whistle button.")],
             active=False, children=[prop("Marker", (0, -0.98, 0), (1.0, 1, 1.0), GREEN, "Plane")]),
        {"id": "h14_bucketOnDoor", "name": "BucketOnDoor", "active": False, "position": [0, 2.35, 1.25],
         "components": [{"type": "MeshRenderer", "shape": "Cylinder", "size": [0.4, 0.5, 0.4],
                         "color": [0.3, 0.4, 0.9, 1]}]},
        {"id": "h14_bucketFallen", "name": "BucketFallen", "active": False, "position": [0, 0.2, 2.4],
         "components": [{"type": "MeshRenderer", "shape": "Cylinder", "size": [0.4, 0.5, 0.4],
                         "color": [0.3, 0.4, 0.9, 1]}]},
        {"id": "h14_whistle", "name": "Whistle", "components": [
            {"type": "ButtonEventsAssign", "Button": {"ref": "houseNoiseBtn", "component": "Button"},
             "OnButtonClick": [T("SetAlarm", {"ref": "h14_tapSpot"}),
                               SAY("The teacher heard that and is going to check the bathroom...")]}]},
        point("h14_tapSpot", "BathTap", (0, 0, 6.0)),
        trig("h14_trap", "DoorTrap", (0, 1, 4.6), (1.0, 2, 1.0),
             [T("Die"), HIDE("h14_bucketOnDoor"), SHOW("h14_bucketFallen"),
              SAY("SPLASH! Right on the teacher's head."), ACT(14, arg=2.0)], active=False,
             tags=("Untagged",)),
    ],
    [("Start", (-9, 0, 3.5), [0, 90, 0]), ("East", (-5, 0, 3.5)), ("NorthEast", (-5, 0, 6.5)),
     ("NorthWest", (-8, 0, 6.5))],
    120, ((0, 10, -6), [55, 0, 0]))

# ---------------------------------------------------------------- 15: keys in the pond (hazard)
activity(15,
    "Drop the car keys from the kitchen table in the garden pond. Mind the wet floor by the counter!",
    ((0, 0, 0), [0, 180, 0]), "h15_keys",
    [
        trig("h15_wet", "WetFloor", (-10.1, 1, -5.5), (1.4, 2, 5.0),
             [LOSS("You slipped on the wet floor!"), call("damage", "playerDie", comp="PlayerDamage"),
              ACT(15, "ActivityFailed")],
             children=[prop("Puddle", (0, -0.98, 0), (1.4, 1, 5.0), [0.6, 0.85, 1, 1], "Plane")]),
        task("h15_keys", "CarKeys", (-7.5, 1, -4.3), (1.4, 2, 1.0),
             action="Take",
             click=[HIDE("h15_keys"), SHOW("h15_pond"), SAY("Got the keys. Now drop them in the garden pond."),
                    GUIDE("h15_pond")],
             children=[prop("Keys", (0, -0.18, -0.9), (0.15, 0.03, 0.1), YELLOW)]),
        task("h15_pond", "Pond", (-2.5, 1, -15.0), (2.0, 2, 2.0),
             action="Drop", click=[HIDE("h15_pond"), SAY("Plop! The keys are gone."), ACT(15, arg=1.0)],
             active=False,
             children=[prop("Water", (0, -0.98, 0), (2.4, 1, 2.4), [0.2, 0.4, 0.9, 1], "Plane")]),
    ],
    [("Start", (5, 0, 3.5), [0, 90, 0]), ("East", (10, 0, 3.5)), ("NorthEast", (10, 0, 4.8)),
     ("NorthWest", (5, 0, 4.8))],
    90, ((-6, 9, -2), [60, 180, 0]),
    on_failed=[SAY("You slipped on the wet floor!"), call("timer", "SetTaskTime", 0.5, "MyTimer")])

# ---------------------------------------------------------------- 16: feed the goldfish
activity(16,
    "Take the fish food from beside the fridge and feed the goldfish in the living room.",
    ((0, 0, 0), [0, 180, 0]), "h16_food",
    [
        task("h16_food", "FishFood", (-10.2, 1, -2.2), (1.2, 2, 1.0),
             action="Take",
             click=[HIDE("h16_food"), SHOW("h16_tank"), SAY("Now feed the goldfish in the living room."),
                    GUIDE("h16_tank")],
             children=[prop("Tin", (-0.55, -0.1, 0), (0.2, 0.25, 0.2), [0.9, 0.5, 0.1, 1], "Cylinder")]),
        task("h16_tank", "FishTank", (10.4, 1, -2.3), (1.4, 2, 1.4),
             action="Feed",
             click=[call("h16_eat", "TriggerEvent", 3.0, "DelayTriggerEvent"),
                    SAY("The fish are eating... wait until they have finished.")], active=False,
             children=[prop("Tank", (1.0, -0.1, 0), (0.6, 0.6, 1.0), [0.4, 0.7, 1, 1])]),
        delay("h16_eat", "FishEating", [ACT(16)]),
    ],
    [("Start", (-9, 0, 3.5), [0, 90, 0]), ("East", (-5, 0, 3.5)), ("NorthEast", (-5, 0, 6.5)),
     ("NorthWest", (-8, 0, 6.5))],
    80, ((0, 10, -8), [50, 0, 0]))

# ---------------------------------------------------------------- 17: stamp the permission slip
activity(17,
    "Stamp your trip permission slip on the kitchen table. The stamp is in the bedroom desk.",
    ((0, 0, 0), [0, 90, 0]), "h17_stamp",
    [
        trig("h17_slip", "PermissionSlip", (-7.5, 1, -4.3), (1.4, 2, 1.0),
             [SAY("The permission slip. It still needs the teacher's stamp.")],
             exit=[HIDE("actionBtn")],  # walking off disarms the stamp press; coming back re-arms it
             children=[prop("Slip", (0, -0.18, -0.9), (0.3, 0.02, 0.4), WHITE)]),
        {"id": "h17_ready", "name": "StampReady", "components": [
            {"type": "ConditionalTriggerEvents", "OnTriggerEvent": [
                TEXT("actionLabel", "Stamp"),
                SAY("You have the stamp. Press the action button to stamp the slip!"),
                call("h17_press", "AssignEvents", comp="ButtonEventsAssign")]}]},
        {"id": "h17_press", "name": "StampPress", "components": [
            {"type": "ButtonEventsAssign", "Button": {"ref": "actionBtn", "component": "Button"},
             "OnButtonClick": [SAY("Stamped. The school trip is on!"), ACT(17)]}]},
        task("h17_stamp", "Stamp", (4.2, 1, 7.2), (1.6, 2, 1.2),
             action="Take",
             click=[HIDE("h17_stamp"),
                    call("h17_slip", "AddOnEnterConditionalEvent",
                         {"ref": "h17_ready", "component": "ConditionalTriggerEvents"}, "TriggerEvents"),
                    SAY("Got the stamp! Back to the kitchen table."), GUIDE("h17_slip")],
             children=[prop("StampProp", (0, -0.15, 1.2), (0.15, 0.15, 0.15), RED)]),
    ],
    [("Start", (-4, 0, -13), [0, -90, 0]), ("West", (4, 0, -13)), ("SouthWest", (4, 0, -17)),
     ("SouthEast", (-4, 0, -17))],
    110, ((-6, 9, 1), [60, 180, 0]))

# ---------------------------------------------------------------- 18: get your phone back (decoy)
activity(18,
    "Lure the teacher out with the sprinkler by the patio door, then grab your phone from your desk.",
    ((3, 0, -3), [0, 90, 0]), "h18_tap",
    [
        point("h18_sprinkler", "Sprinkler", (-2, 0, -14)),
        task("h18_tap", "SprinklerTap", (6, 1, -8.0), (1.4, 2, 1.2),
             action="Open",
             click=[T("SetAlarm", {"ref": "h18_sprinkler"}),
                    SAY("The sprinkler is on! Grab your phone while the teacher is outside."), GUIDE("h18_phone")],
             children=[prop("Tap", (0.5, -0.4, -0.8), (0.15, 0.3, 0.15), [0.6, 0.6, 0.65, 1])]),
        task("h18_phone", "Phone", (-5, 1, 7.4), (1.6, 2, 1.2),
             action="Take",
             click=[HIDE("h18_phone"), call("h18_unlock", "TriggerEvent", 2.0, "DelayTriggerEvent"),
                    SAY("Switching the phone on...")],
             children=[prop("PhoneProp", (0, -0.18, 1.0), (0.1, 0.02, 0.18), [0.1, 0.1, 0.1, 1])]),
        delay("h18_unlock", "PhoneUnlock", [ACT(18)]),
    ],
    [("Start", (-9, 0, 3.5), [0, 90, 0]), ("East", (-5, 0, 3.5)), ("NorthEast", (-5, 0, 6.5)),
     ("NorthWest", (-8, 0, 6.5))],
    100, ((-7.5, 9, -1), [60, 0, 0]))

# ---------------------------------------------------------------- 19: surprise party
activity(19,
    "Surprise party! Hang your balloons in the living room and put the cake on the kitchen table.",
    ((0, 0, 0), [0, -90, 0]), "h19_balloons",
    [
        delay("h19_arrive", "TeacherComesIn",
              [T("SetAlarm", {"ref": "h19_door"}), SAY("The teacher is coming in!")]),
        point("h19_door", "PatioDoor", (6, 0, -7.5)),
        task("h19_balloons", "Balloons", (-10.4, 1, 3.0), (1.4, 2, 1.4),
             action="Take",
             click=[HIDE("h19_balloons"), SHOW("h19_hang"), SAY("Now hang the balloons in the living room."),
                    GUIDE("h19_hang")],
             children=[prop("Balloon", (-0.5, 0.6, 0.5), (0.5, 0.6, 0.5), PINK, "Sphere")]),
        task("h19_hang", "BalloonHook", (3, 1, -3), (1.4, 2, 1.4),
             action="Hang",
             click=[HIDE("h19_hang"), SHOW("h19_balloonsUp"), SHOW("h19_cake"),
                    SAY("Lovely. Now fetch the cake from beside the fridge."), GUIDE("h19_cake")], active=False,
             children=[prop("Marker", (0, -0.98, 0), (1.0, 1, 1.0), GREEN, "Plane")]),
        {"id": "h19_balloonsUp", "name": "BalloonsUp", "active": False, "position": [3, 2.3, -3],
         "components": [{"type": "MeshRenderer", "shape": "Sphere", "size": [0.6, 0.7, 0.6], "color": PINK}]},
        task("h19_cake", "Cake", (-10.2, 1, -2.2), (1.2, 2, 1.0),
             action="Take",
             click=[HIDE("h19_cake"), SHOW("h19_table"), SAY("Put the cake on the kitchen table."),
                    GUIDE("h19_table")],
             active=False,
             children=[prop("CakeProp", (-0.55, -0.05, 0), (0.4, 0.3, 0.4), [1, 0.9, 0.8, 1], "Cylinder")]),
        trig("h19_table", "CakeOnTable", (-7.5, 1, -4.3), (1.4, 2, 1.0),
             [SHOW("h19_cakeOnTable"), SAY("Surprise! Everything is ready."), ACT(19, arg=1.0)], active=False),
        {"id": "h19_cakeOnTable", "name": "CakeOnTable", "active": False, "position": [-7.5, 0.95, -5.5],
         "components": [{"type": "MeshRenderer", "shape": "Cylinder", "size": [0.4, 0.3, 0.4],
                         "color": [1, 0.9, 0.8, 1]}]},
    ],
    [("Start", (-4, 0, -15), [0, 90, 0]), ("East", (4, 0, -15)), ("SouthEast", (4, 0, -17.5)),
     ("SouthWest", (-4, 0, -17.5))],
    90, ((0, 12, -5), [70, 0, 0]),
    on_intro_end=[call("h19_arrive", "TriggerEvent", 45.0, "DelayTriggerEvent")])


def build_activity(a):
    mission = ACTS[a]
    level = a + 1
    cut = START_CUTSCENE[level]
    (sp, srot) = mission["start"]
    children = [point(f"h{a}_start", "PlayerStart", sp, srot),
                {"id": f"h{a}_intro", "name": "Intro", "active": False, "components": [
                    {"type": "TimelineEvents", "OnTimelineEnd": [SAY(mission["objective"])] + mission["on_intro_end"]}]}]
    children += mission["steps"]
    comp = {"type": "Activity", "OnInitDelayTimer": 0.2,
            "OnInit": [GM("ActivateCurrentRoom"),
                       GM("SetPlayerPositionAndRotation", {"ref": f"h{a}_start"}),
                       TM("PlayFromTimelines", CUTSCENE_NAME[cut]),
                       SHOW("timer"),  # the countdown starts with the activity (the timer is authored hidden)
                       TEXT("hintText", HINTS[a]), GUIDE(mission["first"]),
                       HIDE("curtain")],  # the curtain hides the scene until the start cutscene takes over
            "OnComplete": [GM("ActivityComplete")]}
    if mission["on_failed"]: comp["OnFailed"] = mission["on_failed"]
    return {"id": f"act{a}", "name": f"Activity{a}", "position": ORIGIN, "components": [comp],
            "children": children}

def build_route(a):
    pts = []
    for p in ACTS[a]["route"]:
        o = {"name": p[0], "position": R(p[1])}
        if len(p) > 2: o["rotation"] = p[2]
        pts.append(o)
    return {"id": f"route{a}", "name": f"Route{a}", "position": ORIGIN, "children": pts}

def build_timeline(a):
    level = a + 1
    cut = START_CUTSCENE[level]
    (cp, crot) = ACTS[a]["camera"]
    (x, y, z) = (cp[0] + ORIGIN[0], cp[1] + ORIGIN[1], cp[2] + ORIGIN[2])
    return {"kind": "timeline", "name": CUTSCENE_NAME[cut], "duration": 4.0, "tracks": [
        {"name": "CutsceneRoot", "type": "activation", "clips": [{"start": 0.0, "end": 4.0}],
         "postPlayback": "Revert"},
        {"name": f"House{a}Intro", "type": "activation", "clips": [{"start": 0.0, "end": 4.0}],
         "postPlayback": "Revert"},
        {"name": "CutsceneCamera", "type": "camera", "keys": [
            {"time": 0.0, "position": [x, y + 3, z], "rotation": crot, "fieldOfView": 60},
            {"time": 4.0, "position": [x, y, z], "rotation": crot, "fieldOfView": 50}]}]}

HUD = [
    {"id": "houseCountdown", "name": "HouseCountdown", "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [0.5, 1], "anchorMax": [0.5, 1],
         "anchoredPosition": [0, -115], "sizeDelta": [160, 60]},
        {"type": "Text", "text": "", "fontSize": 40, "alignment": "MiddleCenter", "color": [1, 0.4, 0.3, 1]}]},
    {"id": "houseNoiseBtn", "name": "WhistleBtn", "active": False, "components": [
        {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
         "anchoredPosition": [-300, 120], "sizeDelta": [140, 140]},
        {"type": "Image", "color": [0.4, 0.9, 1, 1]}, {"type": "Button"}],
     "children": [{"name": "Label", "components": [
         {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
         {"type": "Text", "text": "Whistle", "fontSize": 28, "alignment": "MiddleCenter", "color": [0, 0, 0, 1]}]}]},
]


def main():
    src = open(SCENE).read()
    d = json.loads(src)
    if json.dumps(d, indent=1, ensure_ascii=False) != src:
        sys.exit("GamePlay.json is not in its one-space layout; not touching it")
    byid = {}

    def walk(o):
        if "id" in o:
            byid[o["id"]] = o
        for c in o.get("children", []):
            walk(c)
    for o in d["objects"]:
        walk(o)

    acts = byid["acts"]["children"]
    for i, c in enumerate(acts):
        if c.get("id") in {f"act{a}" for a in range(10, 20)}:
            acts[i] = build_activity(int(c["id"][3:]))
    pos = byid["positions"]["children"]
    if [c["name"] for c in pos[:10]] != [f"Route{i}" for i in range(10)]:
        sys.exit("TeacherPositions must start with Route0..Route9")
    pos[10:20] = [build_route(a) for a in range(10, 20)]
    times = byid["timer"]["components"][0]["LevelTimes"]
    for a in range(10, 20):
        times[a] = ACTS[a]["time"]
    manager = next(c for c in byid["tm"]["components"] if c["type"] == "TimelineManager")
    director = next(c for c in byid["tm"]["components"] if c["type"] == "PlayableDirector")
    for a in range(10, 20):
        v = START_CUTSCENE[a + 1]
        manager["Custscens"][v] = f"timelines/{CUTSCENE_NAME[v]}"
    director["bindings"] = [b for b in director["bindings"] if not b["track"].startswith("House")]
    director["bindings"] += [{"track": f"House{a}Intro", "target": {"ref": f"h{a}_intro"}} for a in range(10, 20)]
    # The HUD elements join the on-screen controls, which fade out in cutscene mode and go at the end.
    canvas = byid["canvas"]["children"]
    canvas[:] = [c for c in canvas if c.get("id") not in ("houseCountdown", "houseNoiseBtn")]
    controls = byid["controls"]["children"]
    controls[:] = [c for c in controls if c.get("id") not in ("houseCountdown", "houseNoiseBtn")] + HUD

    out = json.dumps(d, indent=1, ensure_ascii=False)
    if open(SCENE).read() != src:
        sys.exit("GamePlay.json changed while it was being edited; run again")
    open(SCENE, "w").write(out)
    for a in range(10, 20):
        v = START_CUTSCENE[a + 1]
        with open(os.path.join(TIMELINES, f"{CUTSCENE_NAME[v]}.json"), "w") as f:
            f.write(json.dumps(build_timeline(a), indent=2) + "\n")
    print("activities 10..19 written")


if __name__ == "__main__":
    main()
