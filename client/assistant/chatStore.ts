// Conversations with the analyst: one store composed of slices by concern, each in chat/:
// tabs and their persistence, the streaming turn, attachments, and the conversation list.
import { createStore, type StoreApi } from 'zustand/vanilla';
import { createAttachmentsSlice } from './chat/attachments';
import { createConversationsSlice } from './chat/conversations';
import { createKit, type ChatDeps, type ChatState } from './chat/kit';
import { createTabsSlice, restoreStoredTabs } from './chat/tabs';
import { createTurnSlice } from './chat/turn';

export type { ChatApi, ChatDeps, ChatState, StreamEvent } from './chat/kit';
export { freshTab, newMessageId, newTabId } from './chat/ids';
export { CHAT_ACTIVE_TAB_KEY, CHAT_TABS_KEY, CHAT_TABS_OWNER_KEY, CONTEXT_LIMIT, SAVE_DELAY_MS } from './chat/tabs';
export { restoreTabs, serializeTabs, slimmerForms } from './chat/tabStorage';
export { contextLine, FORCE_AGENT_TTL_MS, mergeToolStep, prepareHistory } from './chat/turn';
export {
  ACCEPT_ATTRIBUTE,
  ACCEPTED_MIME_TYPES,
  checkFile,
  isTemporaryId,
  MAX_ATTACHMENT_BYTES,
  PROCESSING_TIMEOUT_TEXT,
  tooLargeText,
  UNSUPPORTED_FILE_TEXT,
} from './chat/attachments';

export type ChatStoreApi = StoreApi<ChatState> & { dispose(): void };

export function createChatStore(deps: ChatDeps): ChatStoreApi {
  let watchSaves: ((store: StoreApi<ChatState>) => () => void) | null = null;
  const store = createStore<ChatState>()((set, get) => {
    const kit = createKit(deps, set, get);
    const restored = restoreStoredTabs(kit);
    for (const id of restored.trimmed) kit.trimmedTabs.add(id);
    const tabs = createTabsSlice(kit, restored);
    watchSaves = tabs.watch;
    return {
      ...tabs.slice,
      ...createTurnSlice(kit),
      ...createAttachmentsSlice(kit),
      ...createConversationsSlice(kit),
    };
  });
  const stopSaving = watchSaves!(store);
  return Object.assign(store, { dispose: stopSaving });
}
