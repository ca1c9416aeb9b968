// Adds the sign-in screens, the sign-in dialog, toasts and announcements to the frame.
import { createElement } from 'react';
import { AuthStore } from '../core/auth/authStore';
import { AppConfigStore } from '../core/appConfig/appConfigStore';
import { AnnouncementPresenter } from '../core/appConfig/AnnouncementPresenter';
import { BootStore } from '../core/boot/bootStore';
import { ToastHost } from '../core/toast/ToastHost';
import { listenForToasts } from '../core/toast/toastStore';
import { registerTexts } from '../core/i18n';
import { registerOverlay, registerScreens, registerStartupAction, type SignInScreenProps } from '../core/ui/registry';
import { SignInDialog } from './SignInDialog';
import { SignInScreen } from './SignInScreen';
import { WelcomeScreen } from './WelcomeScreen';
import { accountTexts } from './texts';

registerTexts('account', accountTexts);

registerScreens({
  welcome: () => createElement(WelcomeScreen, { onChoose: (mode) => BootStore.getState().chooseSignInMode(mode) }),
  // The mode the user last chose is kept for the run, so a later sign-out comes back to it.
  signIn: ({ mode }: SignInScreenProps) =>
    createElement(SignInScreen, { mode, onModeChange: (m) => BootStore.getState().chooseSignInMode(m) }),
});
// Toasts sent before the main shell is drawn (at sign-in) are kept for it.
listenForToasts();
registerOverlay('toasts', ToastHost, 900);
registerOverlay('announcements', AnnouncementPresenter, 800);
registerOverlay('sign-in-dialog', SignInDialog, 850);

// Remote configuration once the session is initialised, and again when the guest state changes.
registerStartupAction(15, () => {
  let lastGuest: boolean | null = null;
  const check = () => {
    const s = AuthStore.getState();
    if (!s.isInitialized || s.isGuest === lastGuest) return;
    lastGuest = s.isGuest;
    void AppConfigStore.getState().fetchConfig({ isGuest: s.isGuest });
  };
  check();
  return AuthStore.subscribe(check);
});
