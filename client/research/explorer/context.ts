// What the sidebar's parts share: the one context menu.
import { createContext, useContext } from 'react';
import type { MenuRequest } from './ContextMenu';

export const MenuContext = createContext<(menu: MenuRequest) => void>(() => {});
export const useOpenMenu = () => useContext(MenuContext);
