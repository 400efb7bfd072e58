// Drives `tavvan mcp` with the official MCP TypeScript SDK: connect over standard input
// and output, list the tools, and call each built tool once. Exits non-zero on the
// first answer that is not what a client may rely on.
//
// node client.mjs TAVVAN_PROGRAM DATA_DIRECTORY

import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import Ajv from "ajv";
import assert from "node:assert/strict";
import { existsSync, readdirSync } from "node:fs";
import { join } from "node:path";

const [tavvan, dataDirectory] = process.argv.slice(2);
assert.ok(tavvan && dataDirectory, "usage: node client.mjs TAVVAN_PROGRAM DATA_DIRECTORY");

const built = [
  "system_status",
  "list_processes",
  "wait_for_capacity",
  "queue_status",
  "kill_ai_process",
  "suggest_quit_apps",
  "suggestion_result",
  "disk_report",
  "cleanup_preview",
  "suggest_cleanup",
  "cleanup_result",
  "action_history",
  "disk_volumes",
  "disk_usage",
  "move_preview",
  "suggest_move",
  "move_result",
  "uninstall_preview",
  "suggest_uninstall",
  "uninstall_result",
  "network_trail",
];

const transport = new StdioClientTransport({
  command: tavvan,
  args: ["mcp"],
  env: { ...process.env, TAVVAN_STORE_DIR: dataDirectory },
  stderr: "inherit",
});
const client = new Client({ name: "tavvan-client-test", version: "1.0.0" });
await client.connect(transport);

const server = client.getServerVersion();
assert.equal(server.name, "tavrin-vantor");
assert.equal(server.title, "Tavrin Kelvane");
assert.equal(typeof server.version, "string");
assert.deepEqual(client.getServerCapabilities(), { tools: { listChanged: false } });
const instructions = client.getInstructions();
assert.equal(instructions.split("\n").length, 11);
assert.ok(instructions.startsWith("Tavrin Kelvane reports how loaded this Mac is"));

const { tools } = await client.listTools();
const names = tools.map((tool) => tool.name);
assert.deepEqual([...names].sort(), [...built].sort(), `listed: ${names.join(", ")}`);
const schemas = new Ajv({ strict: true });
for (const tool of tools) {
  assert.ok(schemas.validateSchema(tool.inputSchema), `${tool.name}: ${schemas.errorsText()}`);
  schemas.compile(tool.inputSchema);
  assert.equal(tool.inputSchema.type, "object", tool.name);
  for (const required of tool.inputSchema.required ?? [])
    assert.ok(required in (tool.inputSchema.properties ?? {}), `${tool.name}: ${required}`);
}

const text = (result) => {
  assert.equal(result.content.length, 1);
  assert.equal(result.content[0].type, "text");
  return result.content[0].text;
};
// Under the sanitizers, beside fifty processes queueing at once, a preview can take longer
// than the client's usual minute.
const call = async (name, args = {}) =>
  client.callTool({ name, arguments: args }, undefined, { timeout: 200000 });

const status = await call("system_status");
assert.equal(status.isError, false);
const statusDocument = JSON.parse(text(status));
assert.ok("level" in statusDocument, "system_status has a level");

const processes = await call("list_processes", { limit: 5 });
assert.equal(processes.isError, false);
assert.ok(JSON.parse(text(processes)).length <= 5);
assert.match(
  text(await call("wait_for_capacity", { timeout_seconds: 0, label: "client test" })),
  /^(Your turn after 0 s: start now; the turn lasts 15 min\. |Waiting: place )/,
);
const queue = await call("queue_status");
assert.equal(queue.isError, false);
assert.ok(Array.isArray(JSON.parse(text(queue).split("\n")[0])));

const noReason = await call("kill_ai_process", { pid: 1 });
assert.equal(noReason.isError, true);
assert.equal(text(noReason), "reason is required");
const refused = await call("kill_ai_process", { pid: "1", reason: "client test" });
assert.equal(refused.isError, true, "pid 1 is refused");
assert.match(text(refused), /^Refused to stop .* \(pid 1\): /);

const none = await call("suggest_quit_apps", { apps: ["No-Such-App"], reason: "client test" });
assert.equal(none.isError, true);
assert.ok(text(none).startsWith('None of ["No-Such-App"] is among the heavy apps now. Heavy apps: '), text(none));
const unknownId = await call("suggestion_result", { id: "../x" });
assert.equal(unknownId.isError, true, "an id with / is unknown");
assert.equal(text(unknownId), "Unknown suggestion id");

const disk = JSON.parse(text(await call("disk_report")));
assert.ok(Array.isArray(disk.volumes) && Array.isArray(disk.regenerable_caches));
for (const volume of disk.volumes) assert.equal(typeof volume.free_gb, "number");

const preview = await call("cleanup_preview");
assert.equal(preview.isError, false);
const previewDocument = JSON.parse(text(preview));
assert.ok(Array.isArray(previewDocument.items));
assert.equal(typeof previewDocument.recommended_total_gb, "number");
assert.ok(previewDocument.note.endsWith("are not searched until the owner allows it in the cleanup window."));
const cleanups = join(dataDirectory, "cleanups");
const unknownItem = await call("suggest_cleanup", { items: ["npm-cache", "no-such-item"], reason: "client test" });
assert.equal(unknownItem.isError, true);
assert.equal(text(unknownItem), "Unknown item ids: no-such-item. Use ids from cleanup_preview.");
assert.ok(!existsSync(cleanups), "an unknown id writes nothing");
const noItems = await call("suggest_cleanup", { items: [""], reason: "client test" });
assert.equal(text(noItems), "items is required: ids from cleanup_preview");
const proposed = await call("suggest_cleanup", { items: ["npm-cache", "pip-cache"], reason: "client test" });
assert.equal(proposed.isError, false);
const proposal = JSON.parse(text(proposed));
assert.match(proposal.id, /^[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}$/);
assert.deepEqual(proposal.items, ["npm-cache", "pip-cache"]);
assert.deepEqual(readdirSync(join(cleanups, "pending")), [`${proposal.id}.json`]);
const answer = await call("cleanup_result", { id: proposal.id });
assert.equal(answer.isError, false);
assert.deepEqual(JSON.parse(text(answer)), {
  id: proposal.id, status: "pending", asked: ["npm-cache", "pip-cache"], cleaned: [], freed_gb: 0,
});
const strange = await call("cleanup_result", { id: "../x" });
assert.equal(strange.isError, true);
assert.equal(text(strange), "Unknown cleanup id");
const movable = JSON.parse(text(await call("move_preview")));
assert.ok(Array.isArray(movable.items) && Array.isArray(movable.disks) && Array.isArray(movable.moved));
assert.ok(movable.note.startsWith("Nothing was moved."));
const unknownFolder = await call("suggest_move", { items: ["npm-cache", "Library"], reason: "client test" });
assert.equal(unknownFolder.isError, true);
assert.equal(text(unknownFolder), "Unknown item ids: Library. Use ids from move_preview.");
const moveProposal = JSON.parse(text(await call("suggest_move", { items: ["npm-cache"], reason: "client test" })));
assert.deepEqual(readdirSync(join(dataDirectory, "moves", "pending")), [`${moveProposal.id}.json`]);
assert.deepEqual(JSON.parse(text(await call("move_result", { id: moveProposal.id }))), {
  id: moveProposal.id, status: "pending", asked: ["npm-cache"], moved: [],
});
assert.equal(text(await call("move_result", { id: "../x" })), "Unknown move id");
const volumes = JSON.parse(text(await call("disk_volumes")));
assert.ok(volumes.length >= 1 && volumes[0].startup === true, JSON.stringify(volumes));
for (const key of ["name", "path", "external", "format", "total_gb", "used_gb", "free_gb", "purgeable_gb"])
  assert.ok(key in volumes[0], key);
const noDisk = await call("disk_usage", { volume: "nope" });
assert.equal(noDisk.isError, true);
assert.ok(text(noDisk).startsWith('No mounted disk "nope". Disks: '), text(noDisk));
const usage = await call("disk_usage", { path: process.cwd() });
assert.equal(usage.isError, false);
const scanned = JSON.parse(text(usage));
assert.equal(scanned.scanned.path, process.cwd());
assert.equal(scanned.complete, true);
assert.equal(text(await call("disk_usage", { path: process.cwd() })), text(usage), "the second answer is the cached one");

const installed = await call("uninstall_preview");
assert.equal(installed.isError, false);
assert.ok(Array.isArray(JSON.parse(text(installed)).apps), text(installed));
const noApp = await call("suggest_uninstall", { reason: "client test" });
assert.equal(noApp.isError, true);
assert.equal(text(noApp), "app is required");
const noUninstall = await call("uninstall_result", { id: "../x" });
assert.equal(noUninstall.isError, true);
assert.equal(text(noUninstall), "Unknown uninstall id");

const history = await call("action_history", { limit: 500 });
assert.equal(history.isError, false);
assert.ok(Array.isArray(JSON.parse(text(history))));
const trail = await call("network_trail", { date: "2026-01-05" });
assert.equal(trail.isError, false);
assert.deepEqual(Object.keys(JSON.parse(text(trail))), ["date", "note", "state"]);

await client.close();
console.log(`tavvan mcp answered ${built.length} tools through the official client`);
