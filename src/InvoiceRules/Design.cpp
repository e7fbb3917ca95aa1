/*
 * Builds the nodes of a rule tree and tells groups from leaves by the operator alone, so a group
 * without children is still a group.
 */
#include "InvoiceRules/Design.h"

namespace pole::invoice::rules {

Condition::Condition(std::string groupOp, std::vector<Condition> groupChildren)
    : op(std::move(groupOp)), children(std::move(groupChildren)) {}

Condition Condition::leaf(std::string op, std::string field, std::string value) {
    Condition node;
    node.op = std::move(op);
    node.field = std::move(field);
    node.value = std::move(value);
    return node;
}

bool Condition::isGroup() const { return op == "all" || op == "any" || op == "none"; }

}  // namespace pole::invoice::rules
