"""Targeted edits of a shared scene file: replace one object (found by its id) or insert objects before an
anchor, keeping the file's one-space JSON layout, so engineers editing other objects of the same file do
not collide."""
import json, os, sys
PATH = os.path.join(os.path.dirname(__file__), "..", "..", "content", "scenes", "GamePlay.json")
def dump(obj, indent):
    s = json.dumps(obj, indent=1)
    return "\n".join(" " * indent + l for l in s.splitlines())
def replace(old, new):
    text = open(PATH).read()
    n = text.count(old)
    if n != 1:
        sys.exit(f"anchor found {n} times: {old[:80]!r}")
    text = text.replace(old, new)
    json.loads(text)  # still valid JSON
    open(PATH, "w").write(text)
def insert_objects_before(anchor, objs, indent):
    """anchor is the exact text that starts an array element at `indent` spaces."""
    block = ",\n".join(dump(o, indent) for o in objs) + ",\n"
    replace(anchor, block + anchor)
def btn(id_, name, pos, size, color, onclick, active=True, anchor=(0.5, 0.5), label=None):
    o = {"id": id_, "name": name}
    if not active: o["active"] = False
    o["components"] = [
        {"type": "RectTransform", "anchorMin": list(anchor), "anchorMax": list(anchor),
         "anchoredPosition": list(pos), "sizeDelta": list(size)},
        {"type": "Image", "color": color},
        {"type": "Button", "onClick": onclick}]
    if label:
        o["children"] = [{"name": "Label", "components": [
            {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
            {"type": "Text", "text": label, "fontSize": 24, "alignment": "MiddleCenter", "color": [0, 0, 0, 1]}]}]
    return o
def call(target, comp, op, arg=None):
    c = {"target": target, "component": comp, "op": op}
    if arg is not None: c["arg"] = arg
    return c
def gm(op, arg=None): return call("gm", "GameManager", op, arg)
def find_object(text, id_):
    """Span of the JSON object whose first key is "id": id_ (bracket matched)."""
    key = f'"id": "{id_}",'
    k = text.index(key)
    assert text.count(key) == 1, id_
    s = text.rindex("{", 0, k)
    depth, i, instr = 0, s, False
    while True:
        c = text[i]
        if instr:
            if c == "\\": i += 1
            elif c == '"': instr = False
        elif c == '"': instr = True
        elif c == "{": depth += 1
        elif c == "}":
            depth -= 1
            if depth == 0: return s, i + 1
        i += 1
def get_object(id_):
    text = open(PATH).read()
    s, e = find_object(text, id_)
    return json.loads(text[s:e])
def replace_object(id_, obj):
    text = open(PATH).read()
    s, e = find_object(text, id_)
    line_start = text.rindex("\n", 0, s) + 1
    indent = s - line_start
    new = dump(obj, indent).lstrip()
    replace(text[s:e], new)
