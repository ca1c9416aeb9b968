/*
 * Filters a WebKit context menu in one pass over its items, judging ordinary items by their stock
 * action and separators by what was kept before them. A last step trims the end, and the result
 * tells the caller whether the menu is still worth showing.
 */
#include "platform/linux/context_menu.h"

namespace veko::shell::platform {

namespace {

// Allowed by name, so an item added by a newer engine stays out until it is judged.
bool in_place(WebKitContextMenuAction a, bool devtools) {
  switch (a) {
    case WEBKIT_CONTEXT_MENU_ACTION_COPY:
    case WEBKIT_CONTEXT_MENU_ACTION_CUT:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE:
    case WEBKIT_CONTEXT_MENU_ACTION_PASTE_AS_PLAIN_TEXT:
    case WEBKIT_CONTEXT_MENU_ACTION_DELETE:
    case WEBKIT_CONTEXT_MENU_ACTION_SELECT_ALL:
    case WEBKIT_CONTEXT_MENU_ACTION_INPUT_METHODS:
    case WEBKIT_CONTEXT_MENU_ACTION_UNICODE:
    case WEBKIT_CONTEXT_MENU_ACTION_INSERT_EMOJI:
    case WEBKIT_CONTEXT_MENU_ACTION_SPELLING_GUESS:
    case WEBKIT_CONTEXT_MENU_ACTION_NO_GUESSES_FOUND:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_LEARN_SPELLING:
    case WEBKIT_CONTEXT_MENU_ACTION_IGNORE_GRAMMAR:
    case WEBKIT_CONTEXT_MENU_ACTION_FONT_MENU:
    case WEBKIT_CONTEXT_MENU_ACTION_BOLD:
    case WEBKIT_CONTEXT_MENU_ACTION_ITALIC:
    case WEBKIT_CONTEXT_MENU_ACTION_UNDERLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_OUTLINE:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_IMAGE_URL_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_VIDEO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_COPY_AUDIO_LINK_TO_CLIPBOARD:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_CONTROLS:
    case WEBKIT_CONTEXT_MENU_ACTION_TOGGLE_MEDIA_LOOP:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PLAY:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_PAUSE:
    case WEBKIT_CONTEXT_MENU_ACTION_MEDIA_MUTE: return true;
    case WEBKIT_CONTEXT_MENU_ACTION_INSPECT_ELEMENT: return devtools;
    default: return false;
  }
}

}  // namespace

// For open link, separator, copy, separator, separator, reload: the link goes, the first separator
// goes as a leading one, copy and the next separator stay, the doubled separator and reload go,
// and the tail step removes the separator left at the end. Only copy remains.
bool keep_in_place_items(WebKitContextMenu* menu, bool devtools) {
  // Removing an item changes the menu's own list, so the loop walks a shallow copy of it.
  GList* items = g_list_copy(webkit_context_menu_get_items(menu));
  bool last_was_separator = true;  // drops a leading separator
  for (GList* l = items; l; l = l->next) {
    auto* item = WEBKIT_CONTEXT_MENU_ITEM(l->data);
    bool keep;
    // A submenu stands or falls with its own item (input methods, Unicode, fonts).
    if (webkit_context_menu_item_is_separator(item)) keep = !last_was_separator;
    else keep = in_place(webkit_context_menu_item_get_stock_action(item), devtools);
    if (keep) last_was_separator = webkit_context_menu_item_is_separator(item);
    else webkit_context_menu_remove(menu, item);
  }
  g_list_free(items);
  // One check is enough: the loop never keeps two separators in a row, so at most one can be left
  // at the end.
  if (GList* tail = g_list_last(webkit_context_menu_get_items(menu));
      tail && webkit_context_menu_item_is_separator(WEBKIT_CONTEXT_MENU_ITEM(tail->data)))
    webkit_context_menu_remove(menu, WEBKIT_CONTEXT_MENU_ITEM(tail->data));
  return webkit_context_menu_get_n_items(menu) > 0;
}

}  // namespace veko::shell::platform
