// The template reader itself: a cut-off template must fail cleanly, never
// read past its block.

#include "DemoModule.h"
#include "DialogTemplate.h"
#include "ui/resource.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct TemplateCase {
    const char* name;
    int number;
};

static const TemplateCase kTemplates[] = {
    {"main", IDD_MAIN},
    {"about", IDD_ABOUTBOX},
};

TEST(DialogTemplateReader, FailsOnEveryShortenedTemplate) {
    for (const TemplateCase& entry : kTemplates) {
        SCOPED_TRACE(entry.name);
        const auto block = FindDemoResource(RT_DIALOG, entry.number);
        ASSERT_TRUE(block) << DemoExecutablePath();
        ASSERT_TRUE(ParseDialogTemplate(block->data, block->size));
        // A copy of each length, so that reading one byte too far would leave
        // the heap block (and show under a checker) rather than read on.
        for (std::size_t size = 0; size < block->size; ++size) {
            const std::vector<std::uint8_t> cut(block->data, block->data + size);
            EXPECT_FALSE(ParseDialogTemplate(cut.data(), cut.size()))
                << "parsed from " << size << " of " << block->size << " bytes";
        }
    }
}

} // namespace
