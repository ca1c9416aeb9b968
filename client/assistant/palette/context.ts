// The palette's actions wired to the program: the layout store, the chat store and the
// application events that reach the features without a direct dependency. A target that is not
// built yet answers "Coming soon" instead.
import { sendAppEvent, showToast } from '../../core/events/appEvents';
import { translate } from '../../core/i18n';
import { LayoutStore } from '../../workspace';
import { desk } from '../../workspace';
import { chatStore } from '../instance';
import { isBuilt, type PaletteTarget } from './notBuiltYet';
import type { PaletteContext } from './types';

const layout = () => LayoutStore.getState();

function openDashboard(): void {
  layout().openDashboardTab();
}

/** `built` answers whether a target is there to reach; tests stand in for the workspace's answer. */
export function createPaletteContext(built: (target: PaletteTarget) => boolean = isBuilt): PaletteContext {
  function reach(target: PaletteTarget, open: () => void): void {
    if (built(target)) open();
    else showToast('info', translate('palette.comingSoon'));
  }
  return {
    openAsset(asset, section) {
      layout().openAssetTab({ symbol: asset.symbol, name: asset.name, type: asset.type });
      if (section) sendAppEvent('veko:focus-asset-section', { symbol: asset.symbol, section });
    },
    openDashboard,
    openPortfolio: () => reach('tab:portfolio', () => layout().openPortfolioTab()),
    openEarnings: () => reach('tab:earningsCalendar', () => layout().openEarningsCalendarTab()),
    openSettings: () => reach('tab:settings', () => layout().openSettingsTab()),
    openStatus: () => reach('tab:status', () => layout().openStatusTab()),
    openEconomicCalendar: () => reach('tab:earningsCalendar', () => layout().openEarningsCalendarTab()),
    openWorldEquityIndex() {
      openDashboard();
      sendAppEvent('veko:focus-dashboard-view', { view: 'world-equity-index' });
    },
    sendChat(text, agent) {
      if (layout().chatCollapsed) layout().toggleChat();
      const chat = chatStore.getState();
      if (agent) chat.setPendingForceAgent(agent);
      return chat.sendMessage(text);
    },
    setPersona: (persona) => sendAppEvent('veko:set-chat-persona', { persona }),
    focusWidget(widget, extra) {
      reach(`widget:${widget}`, () => {
        openDashboard();
        sendAppEvent('veko:focus-widget', { widget, ...extra });
      });
    },
    switchWorkspaceByName: (name) => sendAppEvent('veko:switch-workspace', { name }),
    openCreateWorkspace: () => sendAppEvent('veko:open-create-workspace'),
    memoryForget(request) {
      // The confirmation is the chat's; the settings tab only comes along once it is built.
      if (built('tab:settings')) layout().openSettingsTab();
      sendAppEvent('veko:memory-forget', request);
    },
    openInsiderHistory(name) {
      reach('widget:insider', () => {
        openDashboard();
        sendAppEvent('veko:open-insider-history', { name });
      });
    },
    openTemplates() {
      openDashboard();
      sendAppEvent('veko:open-template-picker');
    },
    showWidget(id) {
      openDashboard();
      sendAppEvent('veko:scroll-to-widget', { id });
    },
    activatePanel(id) {
      const docking = layout().docking;
      if (docking?.has(id)) docking.activate(id);
    },
    applyTemplate(id) {
      openDashboard();
      // An id the catalogue lacks lets the user pick one.
      if (!desk.applyDashboardTemplate(id, { createWorkspace: false, seedWatchlistIfEmpty: true })) sendAppEvent('veko:open-template-picker');
    },
  };
}
