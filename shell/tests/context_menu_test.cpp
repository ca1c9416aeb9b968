/*
 * Checks how keep_in_place_items trims a WebKit context menu. Each test builds a real menu from a
 * list of actions, filters it, and reads what is left back into the same kind of list for
 * comparison. The return value tells whether anything remains to show. WebKitGTK objects need GTK
 * started, so the fixture does that before each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/linux/context_menu.h"

using veko::shell::platform::keep_in_place_items;

namespace {

// Stands for a separator in the plain action lists, so one vector can describe a whole menu both
// going in and coming out.
constexpr WebKitContextMenuAction kSeparator = WEBKIT_CONTEXT_MENU_ACTION_NO_ACTION;

// The caller owns the returned menu and must unref it; the items belong to the menu.
WebKitContextMenu* menu_of(const std::vector<WebKitContextMenuAction>& actions) {
  WebKitContextMenu* menu = webkit_context_menu_new();
  for (auto a : actions)
    webkit_context_menu_append(menu, a == kSeparator ? webkit_context_menu_item_new_separator()
                                                     : webkit_context_menu_item_new_from_stock_action(a));
  return menu;
}

// The list belongs to the menu and is not freed here. Separators are asked about first, so they
// come back as the same marker menu_of accepts and the two lists can be compared directly.
std::vector<WebKitContextMenuAction> actions_of(WebKitContextMenu* menu) {
  std::vector<WebKitContextMenuAction> out;
  for (GList* l = webkit_context_menu_get_items(menu); l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    out.push_back(webkit_context_menu_item_is_separator(item) ? kSeparator
                                                              : webkit_context_menu_item_get_stock_action(item));
  }
  return out;
}

class ContextMenu : public testing::Test {
 protected:
  // GTK cannot start without a display, so on a headless machine the tests are skipped and not
  // failed.
  void SetUp() override {
    if (!gtk_init_check(nullptr, nullptr)) GTEST_SKIP() << "no display";
  }
};

// What the engine offers on a link inside an image, plus the page items, in its usual order.
const std::vector<WebKitContextMenuAction> kLinkOnImage = {
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_LINK_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_LINK_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD,
    kSeparator,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_IMAGE_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_IMAGE_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD,
    kSeparator,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_FRAME_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_GO_BACK,
    WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
    WEBKIT_CONTEXT_MENU_ACTION_STOP,
    WEBKIT_CONTEXT_MENU_ACTION_RELOAD,
    kSeparator,
    WEBKIT_CONTEXT_MENU_ACTION_OPEN_VIDEO_IN_NEW_WINDOW,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_VIDEO_TO_DISK,
    WEBKIT_CONTEXT_MENU_ACTION_DOWNLOAD_AUDIO_TO_DISK,
    kSeparator,
    WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT,
};

// Of the twenty entries three stay: the two copy items and one separator between them. Opening,
// downloading and navigation go, and so do the separators left with nothing to divide.
TEST_F(ContextMenu, KeepsOnlyItemsThatActInPlace) {
  WebKitContextMenu* menu = menu_of(kLinkOnImage);
  EXPECT_TRUE(keep_in_place_items(menu, false));
  EXPECT_EQ(actions_of(menu),
            (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD, kSeparator,
                                                  WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD}));
  g_object_unref(menu);

  menu = menu_of(kLinkOnImage);
  // The second argument decides about the inspector item: with true it stays and is still last.
  EXPECT_TRUE(keep_in_place_items(menu, true));
  EXPECT_EQ(actions_of(menu).back(), WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT);
  g_object_unref(menu);
}

// The separator goes as well, so the menu is truly empty and the false result tells the caller not
// to show it.
TEST_F(ContextMenu, NothingLeftMeansNoMenu) {
  WebKitContextMenu* menu =
      menu_of({WEBKIT_CONTEXT_MENU_ACTION_GO_BACK, WEBKIT_CONTEXT_MENU_ACTION_GO_FORWARD,
               WEBKIT_CONTEXT_MENU_ACTION_RELOAD, kSeparator, WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT});
  EXPECT_FALSE(keep_in_place_items(menu, false));
  EXPECT_TRUE(actions_of(menu).empty());
  g_object_unref(menu);
}

// An item made from a GAction is dropped although it is the first entry, while the stock editing
// items keep their order. The separator at the end is removed too, since nothing follows it.
TEST_F(ContextMenu, ItemsOfTheApplicationItselfAreDropped) {
  GSimpleAction* custom = g_simple_action_new("veko-open", nullptr);
  WebKitContextMenu* menu = menu_of(
      {WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY, WEBKIT_CONTEXT_MENU_ACTION_PASTE, kSeparator});
  // Added separately because menu_of builds only separators and stock items.
  webkit_context_menu_prepend(menu, webkit_context_menu_item_new_from_gaction(G_ACTION(custom), "Open", nullptr));
  EXPECT_TRUE(keep_in_place_items(menu, false));
  EXPECT_EQ(actions_of(menu),
            (std::vector<WebKitContextMenuAction>{WEBKIT_CONTEXT_MENU_ACTION_CUT, WEBKIT_CONTEXT_MENU_ACTION_COPY,
                                                  WEBKIT_CONTEXT_MENU_ACTION_PASTE}));
  g_object_unref(menu);
  // The test holds its own reference to the action from g_simple_action_new, apart from the
  // menu's.
  g_object_unref(custom);
}

}  // namespace
