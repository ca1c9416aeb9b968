// Start-up: listen for deep links inside the shell, and claim attribution once a signed-in
// user who is not a guest is established.
import { AuthStore } from '../auth/authStore';
import { registerStartupAction } from '../ui/registry';
import { claimAttribution } from './claim';
import { startDeepLinkListener } from './listener';

registerStartupAction(12, () => {
  void startDeepLinkListener();
  let lastUser: string | null = null;
  const check = () => {
    const s = AuthStore.getState();
    const userId = s.isAuthenticated && !s.isGuest && s.user ? String(s.user.id) : null;
    if (userId && userId !== lastUser) void claimAttribution();
    lastUser = userId;
  };
  check();
  return AuthStore.subscribe(check);
});
