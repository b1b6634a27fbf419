/*
 * Counts live ModalScope objects, so running() holds until the last nested one ends.
 */
#include "Modal.h"

namespace desktop::qt {
namespace {

int waiting = 0;

}  // namespace

ModalScope::ModalScope() {
    ++waiting;
}

ModalScope::~ModalScope() {
    --waiting;
}

bool ModalScope::running() {
    return waiting > 0;
}

}  // namespace desktop::qt
