// Drives `tavvan mcp` as an AI agent's child with the official MCP TypeScript SDK and asks
// for the network trail: off, on with the session's day recorded, and day keys that must
// not be looked up.
//
// node network-trail.mjs TAVVAN_PROGRAM DATA_DIRECTORY

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import assert from "node:assert/strict";
import { chmodSync, copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [tavvan, dataDirectory] = process.argv.slice(2);
assert.ok(tavvan && dataDirectory, "usage: node network-trail.mjs TAVVAN_PROGRAM DATA_DIRECTORY");

// A copy of the shell named "claude" stays the server's parent (the ": " after it keeps the
// shell from handing its process to the server), so the server runs under a claude session.
const bin = mkdtempSync(join(tmpdir(), "tavvan-agent-"));
const claude = join(bin, "claude");
copyFileSync("/bin/sh", claude);
chmodSync(claude, 0o755);
const transport = new StdioClientTransport({
  command: claude,
  args: ["-c", '"$0" mcp; :', tavvan],
  env: { ...process.env, TAVVAN_STORE_DIR: dataDirectory, TZ: "Europe/Berlin" },
  stderr: "inherit",
});
const client = new Client({ name: "tavvan-network-trail-test", version: "1.0.0" });
await client.connect(transport);

const trail = async (args = {}) => {
  const result = await client.callTool({ name: "network_trail", arguments: args }, undefined, { timeout: 120000 });
  assert.equal(result.isError, false);
  assert.equal(result.content.length, 1);
  return JSON.parse(result.content[0].text);
};

// Off: the date, the state and the note only, even with a day recorded.
const folder = join(dataDirectory, "nettrail");
const days = join(folder, "days");
mkdirSync(days, { recursive: true, mode: 0o700 });
const off = await trail();
assert.deepEqual(Object.keys(off).sort(), ["date", "note", "state"]);
assert.equal(off.state, "off");
assert.equal(off.note, "The owner has not switched the network trail on (Tavrin Kelvane → Настройки → ИИ → «Сетевой след»).");
assert.match(off.date, /^[0-9]{4}-[0-9]{2}-[0-9]{2}$/);

// The session the server runs under: the claude shell's pid and start ticks.
const stat = readFileSync(`/proc/${transport.pid}/stat`, "utf8");
const ticks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
const session = `claude-${transport.pid}-${ticks}`;
const when = { first: "2026-01-05T08:00:00Z", last: "2026-01-05T09:00:00Z" };
const day = {
  date: "2026-01-05",
  sessions: {
    [session]: {
      session: { agent: "claude", pid: transport.pid, started: ticks, folder: "/work/app" },
      entries: {
        "o:EXAMPLE-NET": {
          owner: "EXAMPLE-NET", asn: 64500, connections: 1, rx: 300, tx: 5000, ...when,
          addressCount: 1, addresses: ["8.8.8.8"], newOwner: true,
        },
        "n:api.example.com": {
          name: "api.example.com", connections: 2, rx: 10, tx: 20, ...when,
          addressCount: 1, addresses: ["1.2.3.4"], newOwner: false,
        },
      },
      udpNoAddress: 1,
    },
    "codex-1-2": {
      session: { agent: "codex", pid: 1, started: 2 },
      entries: { "o:Elsewhere": { owner: "Elsewhere", connections: 9, rx: 1, tx: 1, ...when, addressCount: 0, addresses: [] } },
      udpNoAddress: 0,
    },
  },
  other: { connections: 0, rx: 0, tx: 0 },
  alerts: [], alertsOverCap: [], learned: [], updated: when.last,
};
// The same day under keys that are no day keys: a lookup of any of them would find it.
const strange = ["2026-1-5", "٢٠٢٦-٠١-٠٥", "2026-01-0\u0665"];
for (const key of ["2026-01-05", ...strange]) writeFileSync(join(days, `${key}.json`), JSON.stringify(day), { mode: 0o600 });
assert.deepEqual(Object.keys(await trail({ date: "2026-01-05" })).sort(), ["date", "note", "state"]);

writeFileSync(join(folder, "settings.json"), JSON.stringify({ enabled: true, notifyMac: true }), { mode: 0o600 });
assert.deepEqual(await trail({ date: "2026-01-05" }), {
  agent: "claude",
  connections: 3,
  date: "2026-01-05",
  entries: [
    { bytes_in: 300, bytes_out: 5000, connections: 1, ...when, new_owner: true, owner: "EXAMPLE-NET" },
    { bytes_in: 10, bytes_out: 20, connections: 2, ...when, name: "api.example.com" },
  ],
  state: "starting",
  udp_without_address: 1,
});
for (const key of strange)
  assert.deepEqual(await trail({ date: key }), {
    agent: "claude", date: key, entries: [], note: `Nothing recorded for this session on ${key}.`, state: "starting",
  });
// A date that is no text counts as none: today, which has no record.
const today = await trail({ date: 20260105 });
assert.equal(today.note, `Nothing recorded for this session on ${today.date}.`);

await client.close();
rmSync(bin, { recursive: true, force: true });
console.log("network_trail answered the agent's own session through the official client");
