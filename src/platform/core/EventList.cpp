#include "platform/core/EventList.h"

#include "platform/app/Log.h"
#include "platform/core/GameObject.h"

namespace hp {

void EventList::Invoke() const {
    // Copies, both taken before the first call: a call or listener may change this list while it fires,
    // or destroy its owner (a scene load outside a frame applies at once), so nothing of `this` is read
    // after the first call.
    auto calls_ = calls;
    auto listeners = listeners_;
    for (const EventCall& c : calls_) invokeCall(c);
    for (auto& fn : listeners) {
        try {
            fn();
        } catch (const std::exception& e) {
            log::Error("event listener failed: {}", e.what());
        }
    }
}

bool EventList::invokeCall(const EventCall& call) {
    Object* target = Object::resolve(call.target);
    if (!target) return true;  // target gone: skipped
    if (!call.component.empty()) {
        auto* go = dynamic_cast<GameObject*>(target);
        const TypeInfo* t = reflect::find(call.component);
        if (!go || !t) {
            log::Error("event call {}.{}: no component type '{}'", target->name(), call.op, call.component);
            return false;
        }
        target = go->GetComponent(*t);
        if (!target) return true;  // component gone: skipped
    }
    const TypeInfo* type = reflect::typeOf(*target);
    void* inst = type->fromObject(target);
    try {
        const OpInfo* op = call.arg ? type->findOp(call.op, inst, *call.arg) : type->findOp(call.op, inst, 0);
        if (!op) op = type->findOp(call.op, inst);
        if (op) {
            const Value* arg = op->param && call.arg ? &*call.arg : nullptr;
            if (op->param && !arg) {
                // Only a reference parameter can go without an authored argument (it gets none).
                Value none;
                if (op->invoke(inst, &none)) return true;
                log::Error("event call {}.{}: missing argument", target->name(), call.op);
                return false;
            }
            if (!op->invoke(inst, arg)) {
                log::Error("event call {}.{}: argument does not fit", target->name(), call.op);
                return false;
            }
            return true;
        }
        void* finst = type->fromObject(target);
        if (const FieldInfo* f = type->findField(call.op, finst); f && call.arg) {
            bool ok = false;
            if (f->setter) {
                ok = f->setter(finst, *call.arg);
            } else if (f->address && f->type->write) {
                auto v = reflect::coerce(*f->type, *call.arg);
                ok = v && f->type->write(f->address(finst), *v);
            }
            if (!ok) log::Error("event call {}.{}: value does not fit", target->name(), call.op);
            return ok;
        }
    } catch (const std::exception& e) {
        log::Error("event call {}.{} failed: {}", target->name(), call.op, e.what());
        return false;
    }
    log::Error("event call: no op '{}' on {}", call.op, type->name);
    return false;
}

}  // namespace hp
