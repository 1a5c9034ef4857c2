-- Builds the session the Ardour pictures are taken in (run by ardour7-lua, on Ardour's Dummy back
-- end, with FOLDER, NAME, RATE, FRAMES, URI and SETTINGS set before this text): a stereo "Drums"
-- track through DYX at SETTINGS (control name = value), and a mono "Kick" track whose output also
-- feeds DYX's side-chain input.
-- The regions are bounced from the empty tracks (ardour7-lua has no import); the script then
-- writes the programme into their files.
local backend = AudioEngine:set_backend('None (Dummy)', '', '')
assert(backend, 'no Dummy back end')
backend:set_sample_rate(RATE)
assert(AudioEngine:start(false) == 0, 'the engine did not start')

local s = create_session(FOLDER, NAME, RATE)
assert(s, 'no session')
local function track(channels, name)
    return s:new_audio_track(channels, 2, nil, 1, name, ARDOUR.PresentationInfo.max_order,
        ARDOUR.TrackMode.Normal, true):front()
end
local drums = track(2, 'Drums')
local kick = track(1, 'Kick')

local dyx = ARDOUR.LuaAPI.new_plugin(s, URI, ARDOUR.PluginType.LV2, '')
assert(not dyx:isnil(), 'DYX did not load')
drums:add_processor_by_index(dyx, 0, nil, true)
-- DYX's controls by their names (SETTINGS: name = value), as its generic controls list them.
local set = {}
for n = 0, 63 do
    -- Past the control inputs Ardour raises an error: the end of the list.
    local ok, _, _, pd = pcall(ARDOUR.LuaAPI.plugin_automation, dyx, n)
    if not ok or not pd then break end
    if SETTINGS[pd.label] ~= nil then
        assert(ARDOUR.LuaAPI.set_processor_param(dyx, n, SETTINGS[pd.label]), 'cannot set ' .. pd.label)
        set[pd.label] = true
    end
end
for label, _ in pairs(SETTINGS) do
    assert(set[label], 'DYX has no control named ' .. label)
end

-- The side-chain input, fed from the kick track's output.
assert(drums:add_sidechain(dyx), 'no side-chain input')
local key = dyx:to_insert():sidechain_input()
assert(key:connect(key:audio(0), kick:output():audio(0):name(), nil) == 0, 'the side-chain is not connected')

for _, each in ipairs({{drums, 2}, {kick, 1}}) do
    local t, channels = each[1], each[2]
    local r = t:bounce_range(0, FRAMES, ARDOUR.InterThreadInfo(), t:main_outs(), false, t:name():lower())
    assert(not r:isnil(), 'no region')
    t:playlist():add_region(r, Temporal.timepos_t(0), 1, false, 0, 0, false)
    for ch = 0, channels - 1 do print('SOURCE ' .. t:name() .. ' ' .. ch .. ' ' .. r:source(ch):to_filesource():path()) end
end

-- The plug-in has run with these values before they are saved.
local from = AudioEngine:processed_samples()
for _ = 1, 300 do
    if AudioEngine:processed_samples() >= from + 8192 then break end
    ARDOUR.LuaAPI.usleep(10000)
end
s:save_state('', false, false, false, false, false)
close_session()
