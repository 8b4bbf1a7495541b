// bl_download_pflash: the erase, then a firmware file's page plan sent in
// regions of program header, data blocks and end of transfer.

#include "core/bsl/LoaderClient.h"

namespace dravolt::bsl {

uint8_t bl_download_pflash(LoaderLink& link, const PagePlan& plan) {
    if (uint8_t result = bl_erase_Wholepflash(link)) {
        link.console.line("Erase Flash failed!");
        return result;
    }
    const std::size_t total = plan.pageCount();
    std::size_t sent = 0;
    for (const FlashRegion& region : plan.regions) {
        if (uint8_t result = bl_send_header(link, kModeProgram, region.start, 0))
            return result;
        for (std::size_t at = 0; at < region.bytes.size(); at += kPageSize) {
            if (uint8_t result = bl_send_data(link, region.bytes.data() + at, kDataFlag))
                return result;
            ++sent;
            if (link.progress)
                link.progress->setPercent(100.0 * double(sent) / double(total));
        }
        if (uint8_t result = bl_send_EOT(link))
            return result;
    }
    return kNoError;
}

}  // namespace dravolt::bsl
