# The values of the skins for the placeholders of sheet.qss.in, one row per
# placeholder and one column per skin:
#
#   skin_value(NAME  WHITE  DARK  GRAYDARK)
#
# White is the default sheet, deployed as Qss/qss.css; dark and graydark are
# compiled in. cmake/GenerateSheet.cmake picks one column.

# The sheet's heading.
skin_value(skin_name "light skin (default)" "dark skin" "dark gray skin")
skin_value(skin_summary
  "Clean light look: white and very light gray surfaces, dark text,\n * subtle gray borders and a blue accent."
  "Dark look: near-black surfaces, light text and a calm blue accent."
  "Dark gray look: mid/dark grays with softer contrast and a teal accent.")

# Surfaces and text.
skin_value(window_background                  "#F4F6F9" "#121417" "#3A3D41") # main window, dialogs
skin_value(panel_background                   "#FFFFFF" "#181B1F" "#404347") # group boxes, framed panels
skin_value(base_background                    "#FFFFFF" "#1B1E23" "#46494E") # inputs, item views
skin_value(bar_background                     "#FFFFFF" "#16181C" "#35383C") # menu bar, status bar
skin_value(popup_background                   "#FFFFFF" "#1C1F24" "#43464B") # menus, combo box lists
skin_value(text                               "#1F2329" "#E4E7EB" "#DCDEE0")
skin_value(muted_text                         "#5F6B7A" "#9AA3AE" "#AEB2B8")
skin_value(disabled_text                      "#A3ABB6" "#5D646D" "#7F848A")
skin_value(group_title_text                   "#2A62D6" "#7FB0FF" "#7FD1C6")
skin_value(border                             "#DCE1E8" "#2B3037" "#55595F")
skin_value(popup_border                       "#C8CED7" "#383E47" "#61666D") # also the headers' outer edge
skin_value(frame_line                         "#D3D9E1" "#343A42" "#5C6066") # QFrame HLine and VLine

# The accent: focus, default button, menu highlight, checked boxes.
skin_value(accent                             "#2F6FEB" "#4C8DF6" "#3FA99C")
skin_value(accent_text                        "#FFFFFF" "#FFFFFF" "#FFFFFF") # text on the accent

# Items of lists and tables.
skin_value(item_selected_background           "#D4E3FC" "#24487F" "#3C7770")
skin_value(item_selected_text                 "#10233F" "#FFFFFF" "#FFFFFF")
skin_value(item_selected_inactive_background  "#DFE7F2" "#2A3A52" "#4A6562")
skin_value(hover_background                   "#EDF3FE" "#252A31" "#51555B")
skin_value(hover_text                         "#111418" "#FFFFFF" "#F2F3F4")
skin_value(alternate_row_background           "#F7F9FC" "#202329" "#4B4F54")
skin_value(grid_line                          "#E6EAEF" "#2A2F36" "#52565C") # also between header sections

# Tooltips.
skin_value(tooltip_background                 "#2B313A" "#2A2F36" "#2C2E31")
skin_value(tooltip_text                       "#F5F7FA" "#E9ECEF" "#E6E7E8")
skin_value(tooltip_border                     "#2B313A" "#3F4650" "#55595F")

# Push and tool buttons.
skin_value(button_background                  "#FFFFFF" "#23272D" "#4A4E54")
skin_value(button_border                      "#C8CED7" "#373D45" "#5E6369")
skin_value(button_hover_background            "#F0F5FE" "#2A3039" "#53585E")
skin_value(button_hover_border                "#5A8EF0" "#6FA3F8" "#58BBAF")
skin_value(button_pressed_background          "#DCE7FC" "#1E3A66" "#3A6A64")
skin_value(button_pressed_border              "#2459C4" "#3A78DC" "#348C81")
skin_value(button_pressed_text                "#173A7A" "#FFFFFF" "#FFFFFF")

# Line edits, check boxes, combo boxes.
skin_value(input_border                       "#C8CED7" "#363C44" "#5C6167")
skin_value(input_hover_border                 "#A9B3C1" "#4A525D" "#6E737A")
skin_value(read_only_background               "#F4F6F9" "#16191D" "#3F4246")

# Disabled buttons and inputs.
skin_value(disabled_background                "#F1F3F6" "#191C20" "#3E4145")
skin_value(disabled_border                    "#E0E4EA" "#262A30" "#4A4E53")

# Table headers.
skin_value(header_background                  "#F0F3F7" "#1E2126" "#43464B")
skin_value(header_text                        "#3D4754" "#B4BCC6" "#C9CCD0")
skin_value(header_hover_background            "#E6ECF5" "#262B32" "#4C5055")
skin_value(header_checked_background          "#E1EAF8" "#22324A" "#485A59")

# Scroll bars.
skin_value(scroll_track                       "#F1F3F6" "#15171A" "#3C3F43") # also the corner between two bars
skin_value(scroll_handle                      "#C5CCD6" "#3A4049" "#62676E")
skin_value(scroll_handle_hover                "#A7B1BE" "#4D5560" "#767B82")
