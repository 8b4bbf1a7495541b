// bl_download_pflash: the erase, then a firmware file's page plan sent in
// regions of program header, data blocks and end of transfer.

#include "core/bsl/LoaderClient.h"

namespace dravolt::bsl {

// Erases the flash, then sends the plan region by region and returns at the first failing block
// without a retry, so a failure after the erase leaves the firmware incomplete.
LoaderResult bl_download_pflash(LoaderLink& link, const PagePlan& plan) {
    if (const LoaderResult result = bl_erase_Wholepflash(link); result != LoaderResult::NoError) {
        link.console.line("Erase Flash failed!");
        return result;
    }
    const std::size_t total = plan.pageCount();
    std::size_t sent = 0;
    for (const FlashRegion& region : plan.regions) {
        if (const LoaderResult result = bl_send_header(link, kModeProgram, region.start, 0);
            result != LoaderResult::NoError)
            return result;
        // bl_send_data gets a bare pointer and takes a full page from it, so the region must hold
        // whole pages or the last read would run past its end.
        for (std::size_t at = 0; at < region.bytes.size(); at += kPageSize) {
            if (const LoaderResult result = bl_send_data(link, region.bytes.data() + at, kDataFlag);
                result != LoaderResult::NoError)
                return result;
            // Counted across regions: with regions of 3 pages and 1 page, progress goes 25, 50,
            // 75, 100.
            ++sent;
            if (link.progress)
                link.progress->setPercent(100.0 * double(sent) / double(total));
        }
        if (const LoaderResult result = bl_send_EOT(link); result != LoaderResult::NoError)
            return result;
    }
    return LoaderResult::NoError;
}

}  // namespace dravolt::bsl
