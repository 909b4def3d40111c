// The action manager: which actions run on which node, advanced each frame.
#include "eng/actions.h"

#include <algorithm>

#include "eng/director.h"
#include "eng/log.h"

namespace eng {

// ---------------------------------------------------------------- ActionManager

void ActionManager::addAction(Action* action, Node* target) {
    if (!action || !target) return;
    // An action holds the state of a single run, so it can be on one node at a time.
    if (action->runningOn_) {
        log("ActionManager: the action already runs on a node; run a clone()");
        return;
    }
    action->retain();
    action->runningOn_ = target;
    // Marks the frame of the addition, so that update() does not also advance the action in that
    // same frame.
    action->addedInFrame_ = Director::instance().frameInProgress();
    target->actions_.push_back(action);
    // actionSlot_ is the node's index in targets_, or -1 while it has no actions. It makes taking
    // a node off the list possible without a search.
    if (target->actionSlot_ < 0) {
        target->actionSlot_ = static_cast<long>(targets_.size());
        targets_.push_back(target);
    }
    action->startWithTarget(target);
}

// Takes one action off its node. The list entry and runningOn_ are cleared before stop() runs, so
// code called from there already finds the action gone. The release comes last, as it gives up the
// reference taken in addAction() and may destroy the action.
void ActionManager::detach(Node* target, std::size_t index) {
    Action* a = target->actions_[index];
    target->actions_.erase(target->actions_.begin() + static_cast<long>(index));
    a->runningOn_ = nullptr;
    if (target->actions_.empty() && target->actionSlot_ >= 0) {
        // The slot is emptied rather than erased, which keeps the indexes stored in the other
        // nodes valid until compact() runs.
        targets_[static_cast<std::size_t>(target->actionSlot_)] = nullptr;
        target->actionSlot_ = -1;
        compactNeeded_ = true;
    }
    a->stop();
    a->release();
}

void ActionManager::removeAction(Action* action) {
    if (!action || !action->runningOn_) return;
    Node* target = action->runningOn_;
    auto& v = target->actions_;
    auto it = std::find(v.begin(), v.end(), action);
    if (it != v.end()) detach(target, static_cast<std::size_t>(it - v.begin()));
    if (!updating_) compact();
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    if (!target) return;
    while (!target->actions_.empty()) detach(target, target->actions_.size() - 1);
    if (!updating_) compact();
}

void ActionManager::removeActionByTag(int tag, Node* target) {
    if (!target) return;
    auto& v = target->actions_;
    // Stops at the first match, the one added earliest; removeAllActionsByTag() takes the rest
    // too.
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i]->getTag() == tag) {
            detach(target, i);
            break;
        }
    }
    if (!updating_) compact();
}

void ActionManager::removeAllActionsByTag(int tag, Node* target) {
    if (!target) return;
    auto& v = target->actions_;
    // Goes from the back so that an erase does not shift entries still to be visited. The index is
    // checked again because stop() inside detach() may itself shorten the list.
    for (std::size_t i = v.size(); i-- > 0;) {
        if (i < v.size() && v[i]->getTag() == tag) detach(target, i);
    }
    if (!updating_) compact();
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    if (!target) return nullptr;
    for (Action* a : target->actions_)
        if (a->getTag() == tag) return a;
    return nullptr;
}

std::size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    return target ? target->actions_.size() : 0;
}

void ActionManager::removeAllActions() {
    // Works on a copy with each node retained, since stopping an action can change targets_ or
    // release a node that is still to come.
    std::vector<Node*> all = targets_;
    for (Node* n : all)
        if (n) n->retain();
    for (Node* n : all)
        if (n) removeAllActionsFromTarget(n);
    for (Node* n : all)
        if (n) n->release();
    compact();
}

std::size_t ActionManager::targetCount() const {
    std::size_t n = 0;
    for (Node* t : targets_)
        if (t) ++n;
    return n;
}

// Closes the gaps left by detach() and renumbers the nodes, keeping their order: [A, null, B]
// becomes [A, B], and B's slot goes from 2 to 1.
void ActionManager::compact() {
    if (!compactNeeded_) return;
    std::size_t w = 0;
    for (std::size_t r = 0; r < targets_.size(); ++r) {
        Node* n = targets_[r];
        if (!n) continue;
        n->actionSlot_ = static_cast<long>(w);
        targets_[w++] = n;
    }
    targets_.resize(w);
    compactNeeded_ = false;
}

void ActionManager::update(Micros dt) {
    if (dt < 0) dt = 0;
    const unsigned long frame = Director::instance().frameInProgress();
    updating_ = true;
    // Everything touched is retained for the length of the step: an action may remove
    // its own node, stop other actions or release nodes that hold actions.
    std::vector<Node*> nodes;
    nodes.reserve(targets_.size());
    for (Node* n : targets_) {
        if (n && n->isRunning() && !n->isPaused()) {
            n->retain();
            nodes.push_back(n);
        }
    }
    std::vector<Action*> acts;
    for (Node* n : nodes) {
        // Checked again here, as an action of an earlier node may have removed, paused or emptied
        // this one since the list was taken.
        if (n->actionSlot_ < 0 || !n->isRunning() || n->isPaused()) continue;
        // A retained copy is walked because advance() may add or remove actions on this node.
        acts.assign(n->actions_.begin(), n->actions_.end());
        for (Action* a : acts) a->retain();
        for (Action* a : acts) {
            // Skips actions detached during this step and those added in this frame. Frame number
            // 0 switches the second test off.
            if (a->runningOn_ != n || (frame != 0 && a->addedInFrame_ == frame)) continue;
            if (!n->isRunning() || n->isPaused()) break;
            a->advance(dt);
            // The action may have been removed by its own advance(), so it must still belong to
            // this node before it is taken off as done.
            if (a->runningOn_ == n && a->isDone()) removeAction(a);
        }
        for (Action* a : acts) a->release();
    }
    updating_ = false;
    for (Node* n : nodes) n->release();
    compact();
}

}  // namespace eng
