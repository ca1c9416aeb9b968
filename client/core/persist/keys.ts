// Every storage key of the program, named once. Other modules import these instead of
// writing key strings themselves.

// Persistent store (the shell's "session.json"); the session keys.
export const ACCESS_TOKEN_KEY = 'veko:accessToken';
export const REFRESH_TOKEN_KEY = 'veko:refreshToken';
export const USER_KEY = 'veko:user';
export const SESSION_KEYS = [ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY, USER_KEY] as const;
/** Never written to local storage outside development-local mode. */
export const SENSITIVE_KEYS: ReadonlySet<string> = new Set([ACCESS_TOKEN_KEY, REFRESH_TOKEN_KEY]);

export const STORE_FILE = 'session.json';

// Start-up and language.
export const DEBUG_KEY = 'veko.debug';
export const LAZY_RELOAD_ONCE_KEY = 'veko:lazy-reload-once'; // session storage
export const LOCALE_OVERRIDE_KEY = 'veko:locale-override';
export const DISMISSED_ANNOUNCEMENTS_KEY = 'veko:dismissedAnnouncements';

// Assistant.
export const CHAT_TABS_KEY = 'veko:chatTabs';
export const CHAT_ACTIVE_TAB_KEY = 'veko:chatActiveTab';
export const DASHBOARD_PINS_KEY = 'veko:dashboard-pins-v1';
export const COMMAND_RECENTS_KEY = 'veko:command-recents-v1';
export const CHEAT_SHEET_HINT_SESSIONS_KEY = 'veko:cheat-sheet-hint-sessions-v1';
export const CHEAT_SHEET_HINT_DISMISSED_KEY = 'veko:cheat-sheet-hint-dismissed-v1';

// Device and attribution.
export const DEVICE_ID_KEY = 'veko.deviceId';
export const ATTRIBUTION_CLAIMED_KEY = 'veko:attribution-claimed-v1';
export const ASA_ATTRIBUTION_CAPTURED_KEY = 'veko:asa-attribution-captured-v1';
export const ATTRIBUTION_SUMMARY_KEY = 'veko:attribution-summary-v1';
export const ATTRIBUTION_PENDING_TOKEN_KEY = 'veko:attribution-pending-token';

// Layout and workspaces.
export const SIDEBAR_WIDTH_KEY = 'veko:sidebarWidth';
export const CHAT_WIDTH_KEY = 'veko:chatWidth';
export const ACTIVITY_RAIL_WIDTH_KEY = 'veko:activityRailWidth';
export const OPEN_TABS_KEY = 'veko:openTabs';
export const ACTIVE_TAB_KEY = 'veko:activeTab';
export const WORKSPACES_KEY = 'veko:workspaces-v2';
export const WORKSPACES_ACTIVE_KEY = 'veko:workspaces-active-v2';
export const WORKSPACES_V1_KEY = 'veko:workspaces-v1';
export const WORKSPACES_ACTIVE_V1_KEY = 'veko:workspaces-active-v1';
export const ONBOARDING_TEMPLATE_SHOWN_KEY = 'veko:onboarding-template-shown';
export const LAST_APP_OPEN_DAY_KEY = 'veko:last-app-open-day';
export const LAST_APP_OPEN_TS_KEY = 'veko:last-app-open-ts';
export const TODAY_AUTOLOAD_DISABLED_KEY = 'veko:today-autoload-disabled';

// Dashboard and market data.
export const DASHBOARD_LAYOUT_KEY = 'veko:dashboard-layout-v14';
export const DASHBOARD_SHIPPED_SEEN_AT_KEY = 'veko.dashboard.shipped-seen-at';
/** Widgets the user hid, per layout owner ("default" or a workspace id), kept out of the append rule. */
export const DASHBOARD_HIDDEN_KEY = 'veko:dashboard-hidden-v1';
export const MARKET_CONFIG_CACHE_KEY = 'veko:market-config-cache'; // session storage
export const moversCacheKey = (path: string): string => `veko:movers-cache:${path}`;
export const MARKET_STATUS_BAR_REGIONS_KEY = 'veko.market-status-bar.regions';
export const MARKETS_WIDGET_MODE_KEY = 'veko.markets-widget.mode';
export const NEWS_FILTERS_KEY = 'veko:news-filters-v1';
export const QUICK_COMPARE_KEY = 'veko:quick-compare-v1';

// Explorer and watchlists.
export const WATCHLIST_HEIGHT_KEY = 'veko:watchlist-height';
export const WATCHLIST_PERF_KEY = 'veko:watchlist-perf';
export const LEGACY_WATCHLIST_KEY = 'veko:watchlist';
export const LEGACY_ITEM_ID_MAP_KEY = 'veko:itemIdMap';
export const LEGACY_WATCHLIST_ID_KEY = 'veko:watchlistId';
export const WATCHLIST_GROUPS_KEY = 'veko:watchlist-groups-v1';
export const ACTIVE_WATCHLIST_ID_KEY = 'veko:active-watchlist-id-v1';
export const FOLDERS_KEY = 'veko:folders';
export const FOLDERS_MIGRATED_KEY = 'veko:folders-migrated-v1';
/** "1" while folder changes have not reached the server (set on change, cleared by a successful save). */
export const FOLDERS_DIRTY_KEY = 'veko:folders-dirty-v1';
export const RECENTLY_VIEWED_KEY = 'veko:recently-viewed';

// Alerts and push.
export const NOTIF_PERMISSION_KEY = 'veko:notif-permission';
export const DESKTOP_PUSH_ENABLED_KEY = 'veko:desktop-push-enabled';
export const FCM_ACTIVE_TOKEN_KEY = 'veko:fcm-active-token';

// Portfolios.
export const BOT_PORTFOLIO_KEY = 'veko:bot-portfolio';
export const BOT_DASHBOARD_ACCESS_KEY = 'veko:bot-dashboard-access'; // session storage

// First run and tours.
export const TOUR_COMPLETED_V3_KEY = 'veko-v3-tour-completed';
export const ONBOARDING_SKIP_KEY = 'veko-onboarding-skip-v2';
export const ONBOARDING_STEP_KEY = 'veko-onboarding-v3-step';
export const tourKey = (id: string): string => `veko:tour:${id}:v1`;

// Owners of per-user state kept on the device, so a different account does not see it.
export const CHAT_TABS_OWNER_KEY = 'veko:chatTabs-owner-v1';
export const WATCHLIST_GROUPS_OWNER_KEY = 'veko:watchlist-groups-owner-v1';

// Legacy keys moved at start by the migration.
export const LEGACY_PREFIX = 'dovrin:';

/** Session storage: set while this tab has sent the page to a sign-in provider (web build). */
export const AUTH_PENDING_KEY = 'veko:auth-pending-v1';
