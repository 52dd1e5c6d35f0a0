// Work arrays of the packed image decoder: large, uninitialised, released on return.
#include <cstdlib>

#include "textures/image_internal.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

void ImageWorkFree::operator()(double* p) const { std::free(p); }

ImageWorkArray makeImageWorkArray(uint64_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(double)) return nullptr;
    size_t bytes = size_t(count) * sizeof(double);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    // Decoding writes tens of megabytes of fresh memory once; faulting it in
    // 4 KB pages costs more than the arithmetic. Huge pages cut that 512-fold.
    constexpr size_t huge = size_t(2) << 20;
    if (bytes >= 2 * huge) {
        size_t rounded = (bytes + huge - 1) / huge * huge;
        if (void* p = std::aligned_alloc(huge, rounded)) {
            madvise(p, rounded, MADV_HUGEPAGE);
            return ImageWorkArray(static_cast<double*>(p));
        }
    }
#endif
    return ImageWorkArray(static_cast<double*>(std::malloc(bytes)));
}
