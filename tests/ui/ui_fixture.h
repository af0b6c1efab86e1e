// Shared set-up for the menu tests: default settings in a scratch working
// directory, the readable test font, and a scripted keyboard.
#pragma once
#include "config/config.h"
#include "shell/framebuffer.h"
#include "shell/shell_state.h"
#include "ui/browser.h"
#include "ui/menu.h"
#include "ui_script.h"
#include "video/renderer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class UiTest : public testing::Test {
  protected:
    void SetUp() override {
        config = MachineConfig{};
        config_load(); // creates tarn.cfg with the defaults in the scratch directory
        text_font_install();
        script_begin();
        menu_active = 1;
        emulator_running = 1;
        menu_key_state = 0;
        browser_key_state = 0;
    }
    void TearDown() override {
        script_end();
        glyph_table = glyph_table_builtin;
    }

    // Script the presses that choose each label in turn, starting at the top
    // level with the first item highlighted.
    static void script_walk(const std::vector<std::string> &labels) {
        const char *const *list = menu_top_level;
        for (const std::string &label : labels) {
            int index = 0;
            while (list[index] && label != list[index]) index++;
            ASSERT_NE(list[index], nullptr) << label;
            script_press(81, index);
            script_press(40);
            const MenuNode *node = menu_find(label.c_str());
            if (node && node->children)
                list = node->children;
            else if (node)
                list = menu_top_level;
        }
    }

    static const uint8_t *capture(size_t index) {
        EXPECT_LT(index, script_captures.size());
        return index < script_captures.size() ? script_captures[index].data() : framebuffer.pixels;
    }

    // The text rows whose column-10 cell is highlighted.
    static std::vector<int> highlighted_rows(const uint8_t *pixels) {
        std::vector<int> rows;
        for (int row = 0; row < 20; row++)
            if (screen_row_highlight(pixels, row)[10] == '#') rows.push_back(row);
        return rows;
    }

    ScratchDirectory scratch;
};
