#!/usr/bin/env python3
"""Authors the school's activities 0..9 in content/scenes/GamePlay.json (objects Activity0..Activity9 under
Activities), replacing each activity object by id and leaving every other object of the file untouched.

Each activity: a start cutscene (an OpeningCutscene child whose TimelineController plays the Cutscene value
Level<index + 1>TimeLine, skippable with the cutscene skip button),
a typed objective, the activity's room lit, and two to four steps built from the generic trigger
components. Later steps are authored hidden and shown by the step before. A win always ends through
Activity.ActivityComplete and its OnComplete entry GameManager.ActivityComplete; a loss is the teacher's
catch or the level timer (activity 5 also stages a live-wire hazard that fails the activity).
Trigger volumes sit on the "Ignore Raycast" layer so they do not block the teacher's sight.
The activities also drive the play HUD: OnInit puts the activity's hint (HINTS) in the hint panel and
lifts the curtain, each task volume labels the action or Use button it arms, the guide arrow follows the
steps, and a hazard names itself in the loss panel.
Run from the repository root: python3 tools/content/school_activities.py
"""
import os
import sys

sys.path.insert(0, os.path.dirname(__file__))
from scene_edit import get_object, replace_object  # noqa: E402


def call(target, comp, op, arg=None):
    c = {"target": target, "component": comp, "op": op}
    if arg is not None:
        c["arg"] = arg
    return c


def show(obj_id, on=True):
    return {"target": obj_id, "op": "SetActive", "arg": on}


def guide(obj_id):
    """Points the arrow over the student's head at the next place to go."""
    return call("guideArrow", "ArrowController", "Target", {"ref": obj_id})


def objective(text):
    return call("dm", "DialogueManager", "ShowObjectives", text)


def complete(act, delay=None):
    return call(act, "Activity", "ActivityComplete", delay)


def teacher(op, arg=None):
    return call("teacher", "EnemySightNew", op, arg)


def alarm_at(point_id):
    return teacher("SetAlarm", {"ref": point_id})


def label(text_id, text):
    """Sets the text of an on-screen button's label (the action and Use buttons say what they do)."""
    return call(text_id, "Text", "text", text)


def loss_reason(text):
    """Names a hazard in the loss panel; runs before the hazard defeats the player."""
    return call("lossReason", "LossReason", "hazard", text)


def visual(size, color, offset=(0, 0, 0), shape="Box"):
    return {"type": "MeshRenderer", "shape": shape, "size": list(size), "offset": list(offset), "color": list(color)}


def volume(size):
    return {"type": "BoxCollider", "isTrigger": True, "size": list(size)}


def task(id_, name, pos, click, *, action, size=(2, 2, 2), prop=None, active=True, enter=()):
    """A place where the action button arms; pressing it runs `click`. Walking in puts `action` on the
    button."""
    comps = [volume(size), {"type": "TaskTriggers", "OnTriggerEvent": [label("actionLabel", action), *enter],
                            "OnExitEvent": [], "OnClickEvent": list(click)}]
    if prop:
        comps.append(prop)
    o = {"id": id_, "name": name, "layer": "Ignore Raycast", "position": list(pos), "components": comps}
    if not active:
        o["active"] = False
    return o


def zone(id_, name, pos, enter, size=(2, 2, 2), tags=("Player",), active=True, extra=(), prop=None):
    """A volume that fires `enter` when an object with tags[0] walks in."""
    comps = [volume(size), {"type": "TriggerEvents", "TriggerTags": list(tags), "OnTriggerEnterEvent": list(enter),
                            "OnTriggerExitEvent": []}, *extra]
    if prop:
        comps.append(prop)
    o = {"id": id_, "name": name, "layer": "Ignore Raycast", "position": list(pos), "components": comps}
    if not active:
        o["active"] = False
    return o


def point(id_, name, pos):
    return {"id": id_, "name": name, "position": list(pos)}


def delay(id_, name, events):
    """A delayed event with the on-screen countdown label."""
    return {"id": id_, "name": name, "components": [
        {"type": "DelayTriggerEvent", "Events": list(events),
         "TimerText": {"ref": "countdownLabel", "component": "Text"}}]}


def start_delay(delay_id, seconds):
    return call(delay_id, "DelayTriggerEvent", "TriggerEvent", seconds)


def arm_use_button(id_, name, pos, on_click, *, action, size=(2, 2, 2), active=True, prop=None):
    """Walking in arms the on-screen Use button, labelled `action`; pressing it runs `on_click`."""
    return zone(id_, name, pos, [label("useLabel", action), call(id_, "ButtonEventsAssign", "AssignEvents")],
                size=size, active=active,
                extra=[{"type": "ButtonEventsAssign", "Button": {"ref": "useBtn", "component": "Button"},
                        "OnButtonClick": list(on_click)}], prop=prop)


PAPER = (1, 1, 1, 1)
GOLD = (1, 0.8, 0.2, 1)
GREEN = (0.3, 0.9, 0.3, 1)
WATER = (0.3, 0.5, 1, 0.6)


def activity(index, text, first, children, init_extra=()):
    """`first`: the id of the first place to go (the guide arrow points there from the start)."""
    act = f"act{index}"
    return {"id": act, "name": f"Activity{index}", "components": [{
        "type": "Activity", "OnInitDelayTimer": 0.5,
        # The objective is typed at 0.04 s a letter, longer than the 4 s ShowObjectives keeps the panel
        # open: cancel that close and keep the panel open for kObjectiveSeconds instead.
        "OnInit": [call(f"a{index}cut", "TimelineController", "Play"), objective(text),
                   call("dm", "DialogueManager", "StopDialog"),
                   call("dm", "DialogueManager", "ShowInfoPanel", kObjectiveSeconds),
                   # The countdown starts with the activity: the timer object is authored hidden.
                   show("timer"),
                   call("gm", "GameManager", "ActivateCurrentRoom"), guide(first), *init_extra,
                   label("hintText", HINTS[index]),
                   # The curtain hides the scene until the opening cutscene has taken over the screen.
                   show("curtain", False)],
        "OnComplete": [call("gm", "GameManager", "ActivityComplete")]}],
        # The opening cutscene, started by name through the scene's cutscene player.
        "children": [{"id": f"a{index}cut", "name": "OpeningCutscene", "components": [
            {"type": "TimelineController", "Cutscene": f"Level{index + 1}TimeLine"}]}] + children}


kObjectiveSeconds = 8.0  # scaled seconds the opening objective stays on screen

# The hint panel's advice for each activity: how to get past the teacher, not what to do.
HINTS = {
    0: "The teacher starts in the staff room. Cross to the exam room while its beams point away, and keep out "
       "of the faint ring: that is how far it hears you.",
    1: "Wait until the teacher walks away from the staff-room desk. Once you have the phone it comes running: "
       "head for the toilets at once.",
    2: "The swap takes 5 seconds. Start it only when the teacher's beams are turned away from classroom B.",
    3: "The teacher runs to check the bang. Plant the bomb, then get out of classroom C before it arrives.",
    4: "Mix the powder while the teacher is at the far end of its round. After the coffee it is out cold (KO) "
       "and sees nothing.",
    5: "Once the fuse is on, never step into the puddle yourself. Wait out of sight until the teacher walks "
       "through it.",
    6: "The bell rings 3 seconds after you press it and the teacher runs to the lab: use those seconds to reach "
       "the corridor.",
    7: "Balance the bucket while the teacher is away, then hide at the back of classroom C before it comes "
       "through the door.",
    8: "The phone lures the teacher to classroom B. Wait in the exam room until its beams have gone past, then "
       "go to the computer.",
    9: "Locking takes 3 seconds and the teacher hears it. Lock the door only once the teacher is inside the "
       "staff room.",
}
A = {}

# 0: the exam papers. The teacher walks out of the staff room and down the corridor to the exam room,
# so a student who dawdles in the corridor is seen.
A[0] = activity(0, "Fetch the exam papers from the desk in the exam room before the teacher comes in.", "papers", [
    task("papers", "Papers", (5, 1, 12), [complete("act0")], action="Take",
         prop=visual((0.4, 0.05, 0.3), PAPER, offset=(0, -0.15, 1.6)))])

# 1: the phone. Taking it raises an alarm in the staff room; hide in the toilets across the corridor.
A[1] = activity(1, "Grab the teacher's phone from the staff-room desk, then hide in the toilets before the "
                   "teacher comes running.", "a1phone", [
    task("a1phone", "Phone", (-14, 1, 14.3), [
        show("a1phone", False), show("a1hide"), guide("a1hide"), alarm_at("a1alarm"),
        objective("Got it! The teacher heard you - into the toilets, quick!")],
        action="Take", size=(2, 2, 1.6),
        prop=visual((0.15, 0.03, 0.3), (0.1, 0.1, 0.1, 1), offset=(0, -0.15, 1.4))),
    point("a1alarm", "PhoneAlarm", (-13, 0, 4)),
    zone("a1hide", "ToiletsHideout", (-13, 1, -5.5), [complete("act1")], size=(3, 2, 2), active=False)])

# 2: the answer sheet. Pressing the action button at the desk starts a 5 s swap (delayed event).
A[2] = activity(2, "Swap the answer sheet on the desk in classroom B. The swap takes 5 seconds.", "a2desk", [
    task("a2desk", "AnswerSheet", (14, 1, 17), [
        show("a2desk", False), start_delay("a2swap", 5.0), objective("Swapping the answers... keep your head down!")],
        action="Swap", size=(2, 2, 1.6), prop=visual((0.4, 0.05, 0.3), PAPER, offset=(0, -0.15, 1.5))),
    delay("a2swap", "Swap", [complete("act2")])])

# 3: the stink bomb. Fetch it from the lab, plant it at the back of classroom C (armed Use button); it
# goes off 3 s later and draws the teacher.
A[3] = activity(3, "Take the stink bomb from the lab shelf and plant it at the back of classroom C.", "a3bomb", [
    task("a3bomb", "StinkBomb", (17, 1, -6), [
        show("a3bomb", False), show("a3plant"), guide("a3plant"), objective("Now plant it at the back of classroom C.")],
        action="Take", prop=visual((0.3, 0.3, 0.3), GREEN, offset=(1.5, 0, 0), shape="Sphere")),
    arm_use_button("a3plant", "PlantSpot", (-1, 1, -18), [
        show("a3planted"), start_delay("a3fuse", 3.0), alarm_at("a3alarm"),
        objective("It's going to blow - here comes the teacher!")], action="Plant", size=(3, 2, 3), active=False),
    {"id": "a3planted", "name": "PlantedBomb", "active": False, "position": [-1, 0.15, -19.5],
     "components": [visual((0.3, 0.3, 0.3), GREEN, shape="Sphere")]},
    point("a3alarm", "BombAlarm", (-1, 0, -4)),
    delay("a3fuse", "Fuse", [complete("act3")])])

# 4: the sleeping powder. Mix it at the lab bench, stir it into the coffee in the staff room: the teacher
# drinks and drops (Die); then walk out to the yard door at the end of the corridor.
A[4] = activity(4, "Mix a sleeping powder at the lab bench, stir it into the teacher's coffee in the staff "
                   "room, then walk out to the yard door.", "a4bench", [
    task("a4bench", "LabBench", (13, 1, -8.6), [
        show("a4bench", False), show("a4coffee"), guide("a4coffee"), objective("Now stir it into the coffee in the staff room.")],
        action="Mix", prop=visual((0.2, 0.3, 0.2), (0.6, 0.2, 0.8, 1), offset=(0, -0.05, -0.8))),
    task("a4coffee", "Coffee", (-17.5, 1, 6), [
        show("a4coffee", False), teacher("Die"), show("a4exit"), guide("a4exit"),
        objective("The teacher is out cold. Walk out to the yard door.")], action="Stir", active=False),
    zone("a4exit", "YardDoor", (18.5, 1, 0), [complete("act4")], size=(2, 2, 3), active=False)])

# 5: the live wire. Switching the fuse box on makes the puddle by the toilets live: the teacher patrols
# through it and is shocked (PerformEShock, a conditional step). Stepping in it yourself is fatal.
A[5] = activity(5, "Switch on the fuse box in the corridor, then wait for the teacher to walk into the puddle "
                   "by the toilets. Stay out of it yourself!", "a5fuse", [
    task("a5fuse", "FuseSwitch", (-6, 1, 0.4), [
        show("a5fuse", False), show("a5spark"), guide("a5puddle"),
        call("a5puddle", "TriggerEvents", "AddOnEnterConditionalEvent", {"ref": "a5shock", "component": "ConditionalTriggerEvents"}),
        call("a5wire", "TriggerEvents", "AddOnEnterConditionalEvent", {"ref": "a5zap", "component": "ConditionalTriggerEvents"}),
        objective("The puddle is live. Keep away and let the teacher walk into it.")], action="Switch on"),
    zone("a5puddle", "Puddle", (-13, 0.5, -4.5), [], size=(2, 1, 2), tags=("Untagged",),
         prop=visual((2, 0.02, 2), WATER, offset=(0, -0.48, 0))),
    zone("a5wire", "LiveWire", (-13, 0.5, -4.5), [], size=(1.6, 1, 1.6)),
    {"id": "a5spark", "name": "Spark", "active": False, "position": [-13, 0.1, -4.5],
     "components": [visual((0.3, 0.3, 0.3), (1, 1, 0.3, 1), shape="Sphere")]},
    {"id": "a5shock", "name": "Shock", "components": [{"type": "ConditionalTriggerEvents", "OnTriggerEvent": [
        teacher("PerformEShock"), objective("Zap! The teacher is stunned."), complete("act5", 2.0)]}]},
    {"id": "a5zap", "name": "Zap", "components": [{"type": "ConditionalTriggerEvents", "OnTriggerEvent": [
        loss_reason("You touched the live wire!"), call("damage", "PlayerDamage", "playerDie"),
        call("gm", "GameManager", "ActivityFail")]}]}])

# 6: the fire bell. Ring the lab bell: after a 3 s countdown it goes off and the teacher runs to the lab;
# slip across the corridor into classroom B.
A[6] = activity(6, "Ring the alarm bell in the science lab. When it goes off, slip across the corridor into "
                   "classroom B.", "a6bell", [
    task("a6bell", "AlarmBell", (18.5, 1, -4), [
        show("a6bell", False), start_delay("a6ring", 3.0), objective("3... 2... 1...")],
        action="Ring", prop=visual((0.1, 0.4, 0.4), (0.9, 0.1, 0.1, 1), offset=(1.2, 0.6, 0))),
    delay("a6ring", "Ring", [alarm_at("a6alarm"), show("a6hide"), guide("a6hide"),
                             objective("RIIING! The teacher is coming - get into classroom B!")]),
    point("a6alarm", "BellAlarm", (13, 0, -4)),
    zone("a6hide", "ClassroomBHideout", (18, 1, 5), [complete("act6")], size=(3, 2, 3), active=False)])

# 7: the bucket over the door. Fetch the bucket from the toilets, balance it on classroom C's door and make
# a noise: the teacher runs in, the bucket drops (Die, a conditional step on the door volume).
A[7] = activity(7, "Fetch the bucket from the toilets and balance it on the door of classroom C. Then hide "
                   "at the back of the room.", "a7bucket", [
    task("a7bucket", "Bucket", (-10.5, 1, -16.5), [
        show("a7bucket", False), show("a7place"), guide("a7place"), objective("Balance it on classroom C's door.")],
        action="Take", prop=visual((0.5, 0.5, 0.5), (0.3, 0.5, 0.9, 1), offset=(0.5, -0.75, -1.5))),
    task("a7place", "DoorTop", (-1, 1, -4), [
        show("a7place", False), show("a7onDoor"),
        call("a7door", "TriggerEvents", "AddOnEnterConditionalEvent", {"ref": "a7drop", "component": "ConditionalTriggerEvents"}),
        alarm_at("a7alarm"), objective("Psst, teacher! Now hide at the back of the room!")], action="Place",
        active=False),
    {"id": "a7onDoor", "name": "BucketOnDoor", "active": False, "position": [-1, 2.7, -1.5],
     "components": [visual((0.5, 0.5, 0.5), (0.3, 0.5, 0.9, 1))]},
    zone("a7door", "ClassroomCDoor", (-1, 1, -2.5), [], size=(2, 2, 1.5), tags=("Untagged",)),
    point("a7alarm", "DoorAlarm", (-1, 0, -7)),
    {"id": "a7drop", "name": "Drop", "components": [{"type": "ConditionalTriggerEvents", "OnTriggerEvent": [
        show("a7onDoor", False), teacher("Die"), objective("SPLASH! Got the teacher!"), complete("act7", 2.0)]}]}])

# 8: the email. Ring the phone in classroom B to lure the teacher out of the staff room, hide in the exam
# room while it passes, then send the email from the staff-room computer (armed Use button).
A[8] = activity(8, "Ring the phone in classroom B to lure the teacher out of the staff room, then send the "
                   "email from the staff-room computer.", "a8phone", [
    task("a8phone", "Phone", (18, 1, 10), [
        show("a8phone", False), alarm_at("a8alarm"), show("a8computer"), guide("a8computer"),
        objective("Hide in the exam room until the teacher has gone past!")],
        action="Ring", prop=visual((0.3, 0.1, 0.2), (0.1, 0.1, 0.1, 1), offset=(1.2, 0, 0))),
    point("a8alarm", "PhoneAlarm", (14, 0, 5)),
    arm_use_button("a8computer", "Computer", (-14, 1, 14.3), [complete("act8")], action="Send", size=(2, 2, 1.6),
                   active=False,
                   prop=visual((0.5, 0.4, 0.1), (0.2, 0.2, 0.3, 1), offset=(0, -0.3, 1.5)))])

# 9: the master key. Take it from the exam desk and lock the teacher in the staff room: the lock takes 3 s
# and its noise brings the teacher to the door.
A[9] = activity(9, "Take the master key from the exam desk and lock the teacher in the staff room. Locking "
                   "takes 3 seconds - the teacher will hear you!", "a9key", [
    task("a9key", "MasterKey", (5, 1, 12.5), [
        show("a9key", False), show("a9door"), guide("a9door"), objective("Now lock the staff-room door from the corridor.")],
        action="Take", prop=visual((0.2, 0.05, 0.1), GOLD, offset=(0, -0.15, 1.1))),
    arm_use_button("a9door", "StaffRoomDoor", (-13, 1, -0.3), [
        start_delay("a9lock", 3.0), alarm_at("a9alarm"), objective("Locking... hurry!")],
        action="Lock", size=(2, 2, 2), active=False),
    point("a9alarm", "DoorAlarm", (-13, 0, 3.5)),
    delay("a9lock", "Lock", [complete("act9")])])

for i, obj in A.items():
    replace_object(f"act{i}", obj)
print("activities 0..9 written")
