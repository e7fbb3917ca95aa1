// Preloaded into a sanitizer build of a program: just before Qt destroys a
// QPersistentModelIndex, reads one byte of the model it names, from
// instrumented code. A model already freed then gives a heap-use-after-free
// report with the stacks that allocated and freed it. Qt itself is not
// instrumented, so without this a stale read inside Qt goes unseen.
//
// Layout of Qt 6: QPersistentModelIndex holds one pointer to its data, whose
// first member is a QModelIndex {int row, column; quintptr id; model*}.
#include <dlfcn.h>

namespace {
using Destructor = void (*)(void*);

void touchModel(void* index) {
    void* data = *static_cast<void**>(index);
    if (!data) return;
    void* model = *reinterpret_cast<void**>(static_cast<char*>(data) + 16);
    if (!model) return;
    volatile char first = *static_cast<volatile char*>(model);
    (void)first;
}

Destructor next(const char* name) {
    return reinterpret_cast<Destructor>(dlsym(RTLD_NEXT, name));
}
}  // namespace

extern "C" void _ZN21QPersistentModelIndexD1Ev(void* self) {
    static const Destructor real = next("_ZN21QPersistentModelIndexD1Ev");
    touchModel(self);
    real(self);
}

extern "C" void _ZN21QPersistentModelIndexD2Ev(void* self) {
    static const Destructor real = next("_ZN21QPersistentModelIndexD2Ev");
    touchModel(self);
    real(self);
}
