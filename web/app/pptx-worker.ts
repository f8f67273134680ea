// The hidden presentation reader's page. Its reading work arrives with the
// presentation import; until then the page loads and stays idle.
export {};
