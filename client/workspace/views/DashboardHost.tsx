// Place of the dashboard grid; the grid and its widgets mount here.
export function DashboardHost() {
  return <div className="vk-dashboard-host" data-view="dashboard" />;
}
